#include "cli/terminal_output.h"

#include "reader/session_log.h"

#include <cstdio>

namespace korvane::cli {

void printOut(const QString& line)
{
    std::fputs(escapeControlChars(line).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printFields(const QStringList& fields)
{
    QStringList escaped;
    for (const QString& field : fields)
        escaped.append(escapeControlChars(field));
    std::fputs(escaped.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printDiagnostic(const char* word, const QString& text)
{
    // Box texts break their lines with CR LF. Nothing else is trimmed: a text may end in a
    // character that counts as a blank (NEL, U+0085) and must be shown escaped.
    QString line = text;
    while (line.startsWith(QLatin1String("\r\n")))
        line.remove(0, 2);
    while (line.endsWith(QLatin1String("\r\n")))
        line.chop(2);
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    std::fprintf(stderr, "korvane-rfid-cli: %s: %s\n", word, escapeControlChars(line).toLocal8Bit().constData());
    logSession(QStringLiteral("%1: %2").arg(QLatin1String(word), line));
}

void printError(const QString& text)
{
    printDiagnostic("error", text);
}

void printWarning(const QString& text)
{
    printDiagnostic("warning", text);
}

} // namespace korvane::cli
