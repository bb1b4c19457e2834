/*
 * Writes the tool's output: plain lines and tab-separated fields to stdout, prefixed errors and
 * warnings to stderr, a progress line redrawn in place on a terminal, and a one-line JSON error.
 * Every stdout and diagnostic print clears a progress line that is showing, so text never lands on
 * it. Two function-local statics shared by these functions hold the progress state and the run's
 * first error and failed parameter, which are read back for the report at the end.
 */
#include "cli/terminal_output.h"

#include "cli/exit_codes.h"
#include "reader/session_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <unistd.h>

namespace korvane::cli {

namespace {

// The width the progress line keeps within, so that it never wraps on a standard terminal.
constexpr int kProgressColumns = 79;

struct Progress {
    // Progress is drawn only when stderr is a terminal; when stderr is piped, nothing is drawn.
    bool onTerminal = ::isatty(STDERR_FILENO) == 1;
    bool shown = false;
    int percent = 0;
    QString step;
};

Progress& progress()
{
    static Progress state;
    return state;
}

// What the run said of its failures, for the JSON error at its end.
struct RunFailures {
    QString firstError;
    QString parameter;
};

RunFailures& runFailures()
{
    static RunFailures failures;
    return failures;
}

} // namespace

void printOut(const QString& line)
{
    clearProgress();
    std::fputs(escapeControlChars(line).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printFields(const QStringList& fields)
{
    clearProgress();
    QStringList escaped;
    for (const QString& field : fields)
        escaped.append(escapeControlChars(field));
    std::fputs(escaped.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printDiagnostic(const char* word, const QString& text)
{
    clearProgress();
    // Box texts break their lines with CR LF. Nothing else is trimmed: a text may end in a
    // character that counts as a blank (NEL, U+0085) and must be shown escaped.
    QString line = text;
    // Leading and trailing CR LF pairs are removed and inner ones become spaces; for example
    // "\r\nA\r\nB\r\n" becomes "A B".
    while (line.startsWith(QLatin1String("\r\n")))
        line.remove(0, 2);
    while (line.endsWith(QLatin1String("\r\n")))
        line.chop(2);
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    // The first error is kept unescaped, and later errors leave it unchanged.
    if (qstrcmp(word, "error") == 0 && runFailures().firstError.isEmpty())
        runFailures().firstError = line;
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

void showProgress(int percent, const QString& step)
{
    Progress& state = progress();
    if (!state.onTerminal)
        return;
    state.percent = percent;
    // A null step keeps the previous text, so a caller can update only the percentage. Until some
    // step text is set, nothing is drawn.
    if (!step.isNull())
        state.step = step;
    if (state.step.isEmpty())
        return;
    const QString line = QStringLiteral("korvane-rfid-cli: %1% %2").arg(state.percent, 3).arg(escapeControlChars(state.step));
    // CR followed by erase-to-end-of-line redraws the line in place, cut to 79 columns; the
    // percentage is right-aligned to three, so 5 shows as "  5%".
    std::fprintf(stderr, "\r\x1b[K%s", line.left(kProgressColumns).toLocal8Bit().constData());
    std::fflush(stderr);
    state.shown = true;
}

void clearProgress()
{
    Progress& state = progress();
    if (!state.shown)
        return;
    // Erases the progress line and leaves the cursor at column 0 for the next output.
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    state.shown = false;
}

QString firstErrorText()
{
    return runFailures().firstError;
}

void noteFailedParameter(const QString& name)
{
    runFailures().parameter = name;
}

QString failedParameter()
{
    return runFailures().parameter;
}

void printJsonError(int exitCode, const QString& message, const QString& parameter, const QStringList& details)
{
    QJsonObject error{{QStringLiteral("code"), errorCodeWord(exitCode)},
                      {QStringLiteral("message"), escapeControlChars(message)},
                      {QStringLiteral("parameter"),
                       parameter.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(escapeControlChars(parameter))}};
    if (!details.isEmpty()) {
        QJsonArray escaped;
        for (const QString& detail : details)
            escaped.append(escapeControlChars(detail));
        error.insert(QStringLiteral("details"), escaped);
    }
    const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact);
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

} // namespace korvane::cli
