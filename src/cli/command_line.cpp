#include "cli/command_line.h"

#include "access/settings.h"
#include "cli/terminal_output.h"

namespace korvane::cli {

namespace {

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// The option's name in a word: "--name=value" and "-name" give "name"; nothing for a word that
// is no option ("-" alone is standard input or output, "--" ends the options).
std::optional<QString> optionNameOf(const QString& word)
{
    if (word.size() < 2 || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("--"))
        return std::nullopt;
    const QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.section(QLatin1Char('='), 0, 0);
}

const OptionSpec* findOption(const std::vector<OptionSpec>& options, const QString& name)
{
    for (const OptionSpec& option : options)
        if (option.name == name || (option.name == kHelp && name == QLatin1String("h")))
            return &option;
    return nullptr;
}

// The usage failure for words the parser refused, found again word by word: the first word
// nobody understands, a value given to a flag, or a value missing at the end.
CliFailure refusalOf(const std::vector<OptionSpec>& options, const QStringList& words, const QString& unknownText,
                     const QString& parserText)
{
    for (int at = 0; at < words.size(); ++at) {
        const QString& word = words[at];
        if (word == QLatin1String("--"))
            break;
        const std::optional<QString> name = optionNameOf(word);
        if (!name)
            continue;
        const OptionSpec* option = findOption(options, *name);
        if (!option)
            return {exitUsage, unknownText.arg(word), {}, word};
        const bool inlineValue = word.contains(QLatin1Char('='));
        if (!option->takesValue() && inlineValue)
            return {exitUsage, QStringLiteral("--%1 takes no value").arg(option->name), {}, word};
        if (option->takesValue() && !inlineValue) {
            if (at + 1 == words.size())
                return {exitUsage, QStringLiteral("%1 needs a value").arg(word), {}, word};
            ++at;
        }
    }
    return {exitUsage, parserText};
}

// --resync-ms is retired: scripts that pass it keep working. Its value is still checked as
// before (whole milliseconds from 50 to 10000, else a usage failure), then a note says that
// it does nothing.
void acceptRetiredResyncMs(const QString& text)
{
    constexpr int kMinMs = 50;
    constexpr int kMaxMs = 10000;
    bool ok = false;
    const int ms = text.toInt(&ok);
    if (!ok || ms < kMinMs || ms > kMaxMs)
        throw CliFailure{exitUsage, QStringLiteral("--resync-ms needs a number of milliseconds from %1 to %2, not %3")
                                        .arg(QString::number(kMinMs), QString::number(kMaxMs), text),
                         {}, QStringLiteral("--resync-ms")};
    printDiagnostic("note", QStringLiteral("--resync-ms no longer does anything: after a failed exchange the tool "
                                           "resynchronises with the reader by a sync marker"));
}

} // namespace

const std::vector<OptionSpec>& globalOptionSpecs()
{
    static const std::vector<OptionSpec> options{
        {QStringLiteral("port"), QStringLiteral("PATH"), QStringLiteral("the reader's serial port")},
        {QStringLiteral("trace"), QStringLiteral("FILE"),
         QStringLiteral("write the console trace (every exchange) to FILE; not the file of --input or --output")},
        {QStringLiteral("fixed-waits"), {}, QStringLiteral("wait the whole time for every answer (readers that need it)")},
        {QStringLiteral("resync-ms"), QStringLiteral("N"), QStringLiteral("retired: does nothing"), true},
        {QStringLiteral("db"), QStringLiteral("CONNINFO"),
         QStringLiteral("the plant's central PostgreSQL database: key=value pairs or a postgresql:// URI, never a "
                        "password (use ~/.pgpass, PGPASSWORD or a service file); else KORVANE_DB, else the database "
                        "setting; none: everything stays local")},
        {kHelp, {}, QStringLiteral("show this help")},
        {kVersion, {}, QStringLiteral("show the version")},
    };
    return options;
}

void parseWords(QCommandLineParser& parser, const std::vector<OptionSpec>& options, const QStringList& words,
                const QString& unknownText)
{
    // Long options with one dash or two; no bundled short options, so "-h" is --help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec& option : options) {
        const QStringList names = option.name == kHelp ? QStringList{QStringLiteral("h"), kHelp} : QStringList{option.name};
        parser.addOption(QCommandLineOption(names, option.help, option.valueName));
    }
    // The parser takes the first word for the program's name.
    if (!parser.parse(QStringList{QStringLiteral("korvane-rfid-cli")} + words) && !parser.isSet(kHelp))
        throw refusalOf(options, words, unknownText, parser.errorText());
}

bool jsonAsked(const QStringList& words)
{
    for (const QString& word : words) {
        if (word == QLatin1String("--"))
            return false;
        if (optionNameOf(word) == QLatin1String("json"))
            return true;
    }
    return false;
}

std::optional<int> commandWordAt(const QStringList& words, const std::vector<CommandSpec>& commands)
{
    // The option of that name in any table, or nothing for an option nobody knows.
    const auto known = [&](const QString& name) -> const OptionSpec* {
        if (const OptionSpec* option = findOption(globalOptionSpecs(), name))
            return option;
        for (const CommandSpec& command : commands)
            if (const OptionSpec* option = findOption(command.options, name))
                return option;
        return nullptr;
    };
    for (int at = 0; at < words.size(); ++at) {
        const QString& word = words[at];
        if (word == QLatin1String("--"))
            return at + 1 < words.size() ? std::optional<int>(at + 1) : std::nullopt;
        const std::optional<QString> name = optionNameOf(word);
        if (!name)
            return at;
        // An unknown option before the command is refused as such: its value, perhaps a
        // secret, is never taken for the command's name.
        const OptionSpec* option = known(*name);
        if (!option)
            return std::nullopt;
        if (!word.contains(QLatin1Char('=')) && option->takesValue())
            ++at;
    }
    return std::nullopt;
}

CommandLine::CommandLine(const CommandSpec& command, const QStringList& words) : command_(command)
{
    std::vector<OptionSpec> options = command.options;
    options.insert(options.end(), globalOptionSpecs().begin(), globalOptionSpecs().end());
    parseWords(parser_, options, words);
    if (helpAsked() || versionAsked())
        return;
    global_.port = parser_.value(QStringLiteral("port"));
    global_.tracePath = parser_.value(QStringLiteral("trace"));
    global_.fixedWaits = parser_.isSet(QStringLiteral("fixed-waits"));
    global_.database = parser_.value(QStringLiteral("db"));
    if (parser_.isSet(QStringLiteral("resync-ms")))
        acceptRetiredResyncMs(parser_.value(QStringLiteral("resync-ms")));
}

void CommandLine::refuseArgumentsBeyond(int allowed) const
{
    const QStringList words = arguments();
    if (words.size() > allowed)
        throw CliFailure{exitUsage, QStringLiteral("unknown option or argument: %1").arg(words[allowed]), {}, words[allowed]};
}

} // namespace korvane::cli
