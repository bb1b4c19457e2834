/*
 * Holds the help table of exit codes and the word errorCodeWord gives for an exit code. Each named
 * failure code maps to its own word. Any other code above 128 is "interrupted"; the rest, the
 * reader error and 0 included, are "incomplete".
 */
#include "cli/exit_codes.h"

namespace korvane::cli {

namespace {

// A run ended by a signal exits 128 + the signal's number (129 hang-up, 130 Ctrl+C, 143 TERM).
constexpr int kSignalExitBase = 128;

} // namespace

const std::vector<ExitStatusText>& exitStatusTexts()
{
    // The vector is built once, on the first call, and the returned reference stays valid. Codes
    // are kept as text so that the signal row can list three of them.
    static const std::vector<ExitStatusText> texts{
        {QStringLiteral("0"), QStringLiteral("done: every value asked for was read, or written and acknowledged")},
        {QStringLiteral("1"),
         QStringLiteral("partly done or failed: a value that could not be read or written (each named on stderr), a "
                        "reader error (an answer the reader sent unasked included), or a file (the trace, the output, the backup, the audit trail) that could not "
                        "be written")},
        {QStringLiteral("2"), QStringLiteral("usage error")},
        {QStringLiteral("3"),
         QStringLiteral("refused input, or a tag other than the values' own (without --any-tag)")},
        {QStringLiteral("4"), QStringLiteral("expert password refused, wrong or missing")},
        {QStringLiteral("5"), QStringLiteral("the reader does not answer")},
        {QStringLiteral("6"), QStringLiteral("no tag in the reader's field")},
        {QStringLiteral("7"), QStringLiteral("the port is missing, busy or failed")},
        {QStringLiteral("129, 130, 143"), QStringLiteral("stopped by a signal (hang-up, Ctrl+C, TERM)")},
    };
    return texts;
}

QString errorCodeWord(int exitCode)
{
    switch (exitCode) {
    case exitUsage:
        return QStringLiteral("usage");
    case exitInvalidInput:
        return QStringLiteral("refused-input");
    case exitPassword:
        return QStringLiteral("password");
    case exitNoReader:
        return QStringLiteral("no-reader");
    case exitNoTag:
        return QStringLiteral("no-tag");
    case exitPort:
        return QStringLiteral("port");
    default:
        break;
    }
    // Example: 130 gives "interrupted" and 1 gives "incomplete". 128 itself also gives
    // "incomplete", since the test is strict.
    return exitCode > kSignalExitBase ? QStringLiteral("interrupted") : QStringLiteral("incomplete");
}

} // namespace korvane::cli
