/*
 * Builds the general help and each command's help from the command table and the option specs, and
 * lays out all text through wrapText. wrapText fills words greedily into 80 columns, with a
 * hanging indent after the first line. Option and command rows put their label, left-justified,
 * before column 26, and their help starts there. A label too long for that column gets a line of
 * its own. printHelp writes the finished text to standard output as UTF-8.
 */
#include "cli/help_text.h"

#include "cli/command_table.h"

#include <cstdio>

namespace korvane::cli {

namespace {

const QString kProgram = QStringLiteral("korvane-rfid-cli");
// Where an option's help starts.
constexpr int kHelpColumn = 26;

const QString kNotes = QStringLiteral(
    "Passwords are taken as the bytes given: valid UTF-8, not empty, not only whitespace. After three wrong expert "
    "passwords in a row, each further try waits longer (2 s, doubling, at most 30 s) before it is checked.\n\n"
    "Control characters in what the tool prints or traces are shown as \\xNN.");

QString optionLabel(const OptionSpec& option)
{
    // Only the help option shows the short -h alias in its label.
    QString label = (option.name == QLatin1String("help") ? QStringLiteral("  -h, --") : QStringLiteral("  --")) + option.name;
    if (option.takesValue())
        label += QLatin1Char(' ') + option.valueName;
    return label;
}

QString optionLines(const std::vector<OptionSpec>& options)
{
    QString text;
    for (const OptionSpec& option : options) {
        if (option.hidden)
            continue;
        QString label = optionLabel(option);
        // A label longer than 24 columns would leave fewer than two blanks before the help. It
        // goes out alone, and the cleared label becomes 26 blanks, so the help starts at column 26
        // on the next line.
        if (label.size() > kHelpColumn - 2) {
            text += label + QLatin1Char('\n');
            label.clear();
        }
        text += wrapText(label.leftJustified(kHelpColumn), option.help, kHelpColumn);
    }
    return text;
}

QString exitStatusLines()
{
    QString text = QStringLiteral("Exit status (when several apply, the first of: a signal, 7, 5, 6, 3, 1):\n");
    for (const ExitStatusText& status : exitStatusTexts()) {
        const QString label = QStringLiteral("  ") + status.codes;
        // Up to five columns fit before the text column 6. For example, "  4, 5" has six, so it
        // takes its own line and its text starts on the next one.
        if (label.size() > 5)
            text += label + QLatin1Char('\n');
        // Both prefixes end in a blank, so wrapText puts the first word right after them with no
        // extra space.
        text += wrapText(label.size() > 5 ? QString(6, QLatin1Char(' ')) : label.leftJustified(6), status.text, 6);
    }
    return text;
}

} // namespace

QString wrapText(const QString& prefix, const QString& text, int indent, int width)
{
    QString result;
    const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
    QString line = prefix;
    for (int at = 0; at < paragraphs.size(); ++at) {
        if (at > 0) {
            // Paragraphs are kept apart by one empty line. Each later paragraph starts after
            // indent blanks, not after the prefix.
            result += QStringLiteral("\n");
            line = QString(indent, QLatin1Char(' '));
        }
        // A prefix that does not end in a blank is followed by one.
        bool lineHasWord = !line.isEmpty() && !line.endsWith(QLatin1Char(' '));
        for (const QString& word : paragraphs[at].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Greedy break: with width 80, a line of 75 columns takes a 4-letter word (75+1+4=80)
            // but sends a 5-letter word to a new line. A word alone on a line is never split.
            if (lineHasWord && line.size() + 1 + word.size() > width) {
                result += line + QLatin1Char('\n');
                // lineHasWord is reset, so the indented line gets no blank before its first word.
                line = QString(indent, QLatin1Char(' '));
                lineHasWord = false;
            }
            if (lineHasWord)
                line += QLatin1Char(' ');
            line += word;
            lineHasWord = true;
        }
        result += line + QLatin1Char('\n');
    }
    return result;
}

QString generalHelp()
{
    QString text = QStringLiteral("Usage: %1 [OPTION]... COMMAND [ARGUMENT]...\n").arg(kProgram);
    text += wrapText({}, QStringLiteral("Reads, writes and checks the data on a part's RFID tag through a reader on a "
                                        "serial port."),
                     0);
    text += QStringLiteral("\nCommands:\n");
    for (const CommandSpec& command : commandTable())
        text += wrapText((QStringLiteral("  ") + command.name).leftJustified(kHelpColumn), command.summary, kHelpColumn);
    text += QStringLiteral("\nOptions (before or after the command):\n");
    text += optionLines(globalOptionSpecs());
    text += QLatin1Char('\n') + wrapText({}, kNotes, 0);
    text += QLatin1Char('\n') + exitStatusLines();
    text += QLatin1Char('\n')
        + wrapText({}, QStringLiteral("'%1 help COMMAND' or '%1 COMMAND --help' shows a command's options; "
                                      "man %1 tells more.")
                           .arg(kProgram),
                   0);
    return text;
}

QString commandHelp(const CommandSpec& command)
{
    const QString usage = QStringLiteral("Usage: %1 [OPTION]... %2").arg(kProgram, command.name);
    // Synopsis lines after the first are indented by 8 blanks.
    QString text = wrapText(usage, command.synopsis, 8);
    text += QLatin1Char('\n') + wrapText({}, command.description, 0);
    if (!command.options.empty())
        text += QStringLiteral("\nOptions:\n") + optionLines(command.options);
    text += QStringLiteral("\nOptions of every command:\n") + optionLines(globalOptionSpecs());
    text += QLatin1Char('\n') + exitStatusLines();
    return text;
}

void printHelp(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    // Flushed at once, so the help is fully written when this returns.
    std::fflush(stdout);
}

} // namespace korvane::cli
