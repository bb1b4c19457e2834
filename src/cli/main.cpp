#include "cli/command_table.h"
#include "cli/db_command.h"
#include "cli/help_text.h"
#include "cli/terminal_output.h"
#include "commands/signal_stop.h"
#include "log/session_log.h"
#include "version/version.h"

#include <QCoreApplication>
#include <cstdio>

using namespace korvane::cli;

namespace {

void printVersion()
{
    printOut(korvane::versionLine(QStringLiteral("korvane-rfid-cli")));
}

// No command among the words: the global options alone (--help, --version), else a usage failure.
int runWithoutCommand(const QStringList& words)
{
    QCommandLineParser parser;
    parseWords(parser, globalOptionSpecs(), words, QStringLiteral("unknown option %1"));
    if (parser.isSet(QStringLiteral("help"))) {
        printHelp(generalHelp());
        return exitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        printVersion();
        return exitOk;
    }
    throw CliFailure{exitUsage, QStringLiteral("no command given (try --help)")};
}

// uploadFor: set to the command's options once a command that may add audit records runs.
int runCommandLine(QStringList words, std::optional<GlobalOptions>& uploadFor)
{
    const std::optional<int> at = commandWordAt(words, commandTable());
    if (!at)
        return runWithoutCommand(words);
    const QString name = words.takeAt(*at);
    const CommandSpec* command = findCommand(name);
    if (!command) {
        if (words.contains(QLatin1String("--help")) || words.contains(QLatin1String("-h"))) {
            printHelp(generalHelp());
            return exitOk;
        }
        throw CliFailure{exitUsage, QStringLiteral("unknown command %1 (try --help)").arg(name)};
    }
    const CommandLine line(*command, words);
    if (line.helpAsked()) {
        printHelp(commandHelp(*command));
        return exitOk;
    }
    if (line.versionAsked()) {
        printVersion();
        return exitOk;
    }
    checkDatabaseSetting(line.global());
    if (addsAuditRecords(command->name))
        uploadFor = line.global();
    return command->run(line);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("korvane-rfid"));
    korvane::startSessionLog(QStringLiteral("korvane-rfid-cli"), QCoreApplication::arguments());
    QStringList words = QCoreApplication::arguments();
    words.removeFirst();
    const bool json = jsonAsked(words);
    std::optional<GlobalOptions> uploadFor;
    int code = exitOk;
    try {
        code = runCommandLine(words, uploadFor);
        clearProgress();
        if (code != exitOk && json && korvane::SignalStop::received() == 0)
            printJsonError(code, firstErrorText(), failedParameter(), {});
    } catch (const CliFailure& failure) {
        printError(failure.message);
        for (const QString& detail : failure.details)
            printError(detail);
        if (failure.code == exitUsage)
            std::fputs("Try korvane-rfid-cli --help\n", stderr);
        if (json && korvane::SignalStop::received() == 0)
            printJsonError(failure.code, failure.message, failure.parameter, failure.details);
        code = failure.code;
    }
    // Also after a failed write: its records of what was not written go too. A signal ends
    // the process at once; its records wait for the next upload.
    if (uploadFor && code != exitUsage && korvane::SignalStop::received() == 0)
        uploadAfterCommand(*uploadFor);
    // A signal stopped the command: what it did and did not do is said above.
    if (const int signal = korvane::SignalStop::received(); signal != 0) {
        const QString stopped = QStringLiteral("stopped by %1").arg(QLatin1String(korvane::SignalStop::nameOf(signal)));
        printError(stopped);
        if (json)
            printJsonError(korvane::SignalStop::exitCodeOf(signal), stopped, {}, {});
        code = korvane::SignalStop::exitCodeOf(signal);
    }
    korvane::logSession(QStringLiteral("ended, exit code %1").arg(code));
    return code;
}
