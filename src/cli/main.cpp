#include "cli/cli_commands.h"
#include "cli/db_command.h"
#include "cli/terminal_output.h"
#include "operations/settings.h"
#include "version/version.h"

#include <QCoreApplication>
#include <cstdio>

using namespace korvane::cli;

namespace {

const char* const kUsage =
    "Usage: korvane-rfid-cli [OPTION]... COMMAND ...\n"
    "\n"
    "Options:\n"
    "  --port PATH                   the reader's serial port\n"
    "  --trace FILE                  write the console trace (every exchange) to FILE; not the\n"
    "                                file of --input or --output\n"
    "  --fixed-waits                 wait the whole time for every answer (readers that need it)\n"
    "  --resync-ms N                 after a failed exchange, wait until the line has been quiet\n"
    "                                for N ms (50 to 10000; default: the resyncQuietMs setting,\n"
    "                                else 1000) before the next request\n"
    "  --db CONNINFO                 the plant's central PostgreSQL database (key=value pairs or a\n"
    "                                postgresql:// URI, never a password: use ~/.pgpass,\n"
    "                                PGPASSWORD or a service file); else KORVANE_DB, else the\n"
    "                                database setting; none: everything stays local\n"
    "  --help                        show this help\n"
    "  --version                     show the version\n"
    "\n"
    "Commands:\n"
    "  ports                         list the serial ports, with a USB reader's description,\n"
    "                                vendor and product IDs and serial number\n"
    "  identify                      print the tag's TYPE and UID\n"
    "  read [--section main|mass|geometry|parts]... [--json] [--output FILE.xml|-]\n"
    "       [--per-parameter] [--expert [--password-stdin]]\n"
    "                                read sections (default MAIN DATA; all four with --expert);\n"
    "                                --output - prints the XML instead of the values; the tag is\n"
    "                                read in blocks of up to 64 bytes, --per-parameter reads each\n"
    "                                value and part-list entry with requests of its own\n"
    "  write --set CODE=TEXT ... [--set Dn=CODE,QUANTITY,EDITION] [--verify] [--reset-counters]\n"
    "        --expert [--password-stdin]\n"
    "                                each value once; DC is read-only; a counter only takes 0\n"
    "                                (with --reset-counters); Dn=,, deletes entry n\n"
    "  write --input FILE.xml [--force] [--section NAME]... [--verify] [--reset-counters]\n"
    "        --expert [--password-stdin]\n"
    "                                write values to the tag; a section empty in the file is\n"
    "                                written only when named with --section\n"
    "  write ... [--changed] [--any-tag]\n"
    "                                --changed: only the values that differ from what the tag\n"
    "                                holds (read first); --any-tag: write also when the tag in\n"
    "                                the field is not the one identified at the start. Every\n"
    "                                write first saves the bytes it overwrites in\n"
    "                                $XDG_DATA_HOME/korvane-rfid/backups/UID/ and records each\n"
    "                                value in $XDG_DATA_HOME/korvane-rfid/audit.jsonl\n"
    "  dump --output FILE.json --expert [--password-stdin]\n"
    "                                save the tag's whole image (UID, type, every range the tool\n"
    "                                reads, both counters)\n"
    "  restore --input FILE.json [--any-tag] --expert [--password-stdin]\n"
    "                                write an image (a dump or a backup) back and verify it; a\n"
    "                                tag with another UID only with --any-tag; counters stay as\n"
    "                                they are (a counter can only be reset)\n"
    "  station --input TEMPLATE.xml [--serial-code CODE --serial-start N] [--values FILE.csv]\n"
    "          [--count K] [--max-failures F] [--overwrite] [--json] --expert [--password-stdin]\n"
    "                                production station: waits for each tag in the field, writes\n"
    "                                it from the template (counters excepted) with its own values\n"
    "                                (the serial number N, N+1, ... into the text parameter CODE,\n"
    "                                or the next row of FILE.csv, whose header row names parameter\n"
    "                                codes), verifies it, prints one line per tag and waits for it\n"
    "                                to leave. A tag whose name N is not empty is skipped unless\n"
    "                                --overwrite. A serial number or row is used only once\n"
    "                                something was written. Ends after K tags written (default\n"
    "                                with --values: one per row) or F failed tags in a row\n"
    "                                (default 3); Ctrl+C stops after the current step and names\n"
    "                                a tag in progress. Then a summary: written, failed, skipped,\n"
    "                                tags per minute. When the reader's port fails, it is closed\n"
    "                                and looked for once a second (same path or USB identity),\n"
    "                                then the run goes on\n"
    "  history [--uid UID] [--json]  list the audit trail of the writes\n"
    "  history --central [--uid UID] [--station ID] [--parameter CODE] [--since TIME]\n"
    "          [--until TIME] [--json]\n"
    "                                the same from the central database, of every station\n"
    "                                (TIME: ISO 8601, e.g. 2026-12-17T08:00:00Z)\n"
    "  db init                       create or upgrade the central database's schema\n"
    "  db status                     the server, schema version, this station's id (setting\n"
    "                                station, else the host name) and the records waiting\n"
    "  db sync                       send the waiting audit records (also done after every\n"
    "                                write, restore and station run)\n"
    "  db pool create NAME --start N a central pool of serial numbers starting at N\n"
    "  db serials --pool NAME        the pool's serials: serial, state (taken, written, void),\n"
    "                                UID, station, time, reason\n"
    "  db template put NAME FILE.xml store a dashboard file (checked as write --input checks\n"
    "                                it) as the next version of the central template NAME\n"
    "  check FILE.xml                list every invalid or missing field of a dashboard file\n"
    "  set-expert-password [--password-stdin]\n"
    "                                store a new expert password; once one is set, the current\n"
    "                                one is asked first. --password-stdin reads one per line:\n"
    "                                the current password, then the new one (the new one alone\n"
    "                                while none is set)\n"
    "\n"
    "Passwords are taken as the bytes given: valid UTF-8, not empty, not only whitespace. After\n"
    "three wrong expert passwords in a row, each further try waits longer (2 s, doubling, at\n"
    "most 30 s) before it is checked.\n"
    "Control characters in what the tool prints or traces are shown as \\xNN.\n"
    "Exit codes: 0 every value asked for was read, or written and acknowledged; 1 reader or\n"
    "tag error, a value that could not be read or written (each named on stderr), or a file\n"
    "(the trace, the output, the backup, the audit trail) that could not be written; 2 usage\n"
    "error; 3 invalid input, or a tag other than the values' own (without --any-tag);\n"
    "4 wrong or missing password.\n";

// The value of --resync-ms: whole milliseconds within the allowed range, else a usage failure.
int resyncQuietMsOf(const QString& text)
{
    using korvane::kMaxResyncQuietMs;
    using korvane::kMinResyncQuietMs;
    bool ok = false;
    const int ms = text.toInt(&ok);
    if (!ok || !korvane::isValidResyncQuietMs(ms))
        throw CliFailure{exitUsage, QStringLiteral("--resync-ms needs a number of milliseconds from %1 to %2, not %3")
                                        .arg(QString::number(kMinResyncQuietMs), QString::number(kMaxResyncQuietMs), text)};
    return ms;
}

GlobalOptions parseGlobalOptions(ArgumentList& args, bool& help, bool& version)
{
    GlobalOptions options;
    while (!args.atEnd() && args.peek().startsWith(QLatin1String("--"))) {
        const QString option = args.take();
        if (option == QLatin1String("--port"))
            options.port = args.takeValue(option);
        else if (option == QLatin1String("--trace"))
            options.tracePath = args.takeValue(option);
        else if (option == QLatin1String("--fixed-waits"))
            options.fixedWaits = true;
        else if (option == QLatin1String("--resync-ms"))
            options.resyncQuietMs = resyncQuietMsOf(args.takeValue(option));
        else if (option == QLatin1String("--db"))
            options.database = args.takeValue(option);
        else if (option == QLatin1String("--help"))
            help = true;
        else if (option == QLatin1String("--version"))
            version = true;
        else
            throw CliFailure{exitUsage, QStringLiteral("unknown option %1").arg(option)};
    }
    return options;
}

// Commands that may add records to the audit trail: the waiting records are sent after them.
bool addsAuditRecords(const QString& command)
{
    return command == QLatin1String("write") || command == QLatin1String("restore") || command == QLatin1String("station");
}

int runCommand(ArgumentList& args, GlobalOptions& global, QString& command)
{
    bool help = false;
    bool version = false;
    global = parseGlobalOptions(args, help, version);
    if (help) {
        std::fputs(kUsage, stdout);
        return exitOk;
    }
    if (version) {
        printOut(korvane::versionLine(QStringLiteral("korvane-rfid-cli")));
        return exitOk;
    }
    if (args.atEnd())
        throw CliFailure{exitUsage, QStringLiteral("no command given (try --help)")};
    command = args.take();
    checkDatabaseSetting(global);
    if (command == QLatin1String("ports"))
        return runPorts(global, args);
    if (command == QLatin1String("identify"))
        return runIdentify(global, args);
    if (command == QLatin1String("read"))
        return runRead(global, args);
    if (command == QLatin1String("write"))
        return runWrite(global, args);
    if (command == QLatin1String("check"))
        return runCheck(args);
    if (command == QLatin1String("dump"))
        return runDump(global, args);
    if (command == QLatin1String("restore"))
        return runRestore(global, args);
    if (command == QLatin1String("station"))
        return runStation(global, args);
    if (command == QLatin1String("history"))
        return runHistory(global, args);
    if (command == QLatin1String("db"))
        return runDb(global, args);
    if (command == QLatin1String("set-expert-password"))
        return runSetExpertPassword(args);
    throw CliFailure{exitUsage, QStringLiteral("unknown command %1 (try --help)").arg(command)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("korvane-rfid"));
    QStringList words = QCoreApplication::arguments();
    words.removeFirst();
    ArgumentList args(words);
    GlobalOptions global;
    QString command;
    int code = exitOk;
    try {
        code = runCommand(args, global, command);
    } catch (const CliFailure& failure) {
        printError(failure.message);
        for (const QString& detail : failure.details)
            printError(detail);
        if (failure.code == exitUsage)
            std::fputs("Try korvane-rfid-cli --help\n", stderr);
        code = failure.code;
    }
    // Also after a failed write: its records of what was not written go too.
    if (addsAuditRecords(command) && code != exitUsage)
        uploadAfterCommand(global);
    return code;
}
