/*
 * Builds the tool's one table of commands, one CommandSpec row per command: its name, synopsis,
 * one-line summary, help text, its own options and the function that runs it. Options shared by
 * several commands (expert, password-stdin, section, json, round, wait) come from small factories,
 * so every command words them alike. commandTable builds the table once, on first use, and keeps
 * it for the program's life; findCommand looks a command up by its exact name, and runHelp uses it
 * to print one command's help.
 */
#include "cli/command_table.h"

#include "cli/cli_commands.h"
#include "cli/db_command.h"
#include "cli/help_text.h"
#include "cli/terminal_output.h"

namespace korvane::cli {

namespace {

// A flag: its valueName is empty, so takesValue is false and parseWords refuses --expert=yes as a
// flag given a value.
OptionSpec expertOption()
{
    return {QStringLiteral("expert"), {}, QStringLiteral("expert mode: asks for the expert password")};
}

// Also a flag. Several commands' help says that "-" for standard input cannot be combined with it,
// as the password then takes a line of that same input.
OptionSpec passwordStdinOption()
{
    return {QStringLiteral("password-stdin"), {},
                   QStringLiteral("read the expert password from one line of standard input instead of the terminal")};
       }
       
       // Takes a value, NAME; each command passes its own help text. values("section") returns
       // every --section given, in order, for the commands that take it more than once.
       OptionSpec sectionOption(const QString& help)
       {
    return {QStringLiteral("section"), QStringLiteral("NAME"), help};
}

// Appends to each command's own text that a failure is also one JSON object on stderr, so every
// --json help ends alike.
OptionSpec jsonOption(const QString& help)
{
    return {QStringLiteral("json"), {}, help + QStringLiteral("; a failure is also one JSON object on stderr")};
}

// The shared text ends with a comma and each caller appends where the refused number is named. The
// example in the text: 1.25 kept to one decimal lies exactly halfway, and a half goes to the even
// digit, giving 1.2 rather than 1.3.
OptionSpec roundOption(const QString& what)
{
    return {QStringLiteral("round"), {},
        QStringLiteral("take a number with more decimals than its parameter keeps (DiX=1.25, DiX keeping one) "
                       "rounded as the tag stores it (1.2, halves to even) and name it (\"DiX stored as 1.2\"); "
                       "without it, such a number is refused, ") + what};
}

// Shared by identify and read; SECONDS may have decimals, e.g. 2.5.
OptionSpec waitOption()
{
    return {QStringLiteral("wait"), QStringLiteral("SECONDS"),
                   QStringLiteral("wait up to SECONDS (a decimal number) for a tag in the field")};
       }
       
       // help [COMMAND]: the tool's help, or a command's.
       int runHelp(const CommandLine& line)
       {
           // At most one word after help: "help read" prints read's help, while "help read write"
           // is a usage failure naming write.
           line.refuseArgumentsBeyond(1);
           const QStringList words = line.arguments();
           // Without a word, the tool's general help.
           if (words.isEmpty()) {
               printHelp(generalHelp());
               return exitOk;
           }
           // An unknown name is a usage failure (exit 2) pointing to --help, rather than an empty
           // help.
           const CommandSpec* command = findCommand(words[0]);
           if (!command)
               throw CliFailure{exitUsage, QStringLiteral("unknown command %1 (try --help)").arg(words[0])};
           printHelp(commandHelp(*command));
           return exitOk;
       }
       
       // Its only option is --json; the port to add to the list comes from the global --port.
       CommandSpec portsCommand()
{
    return {QStringLiteral("ports"), QStringLiteral("[--json]"), QStringLiteral("list the serial ports"),
        QStringLiteral("Lists the serial ports, with a USB reader's description, vendor and product IDs and serial "
                       "number. A port given with --port is listed too when the system does not list it."),
        {jsonOption(QStringLiteral("print one JSON array: path, description, manufacturer, serialNumber, vendorId "
                                   "and productId (numbers, null for a port without USB data)"))},
        runPorts};
}

// The wait and --json are its only options; the port comes from the global options.
CommandSpec identifyCommand()
{
    return {QStringLiteral("identify"), QStringLiteral("[--wait SECONDS] [--json]"),
        QStringLiteral("print the tag's TYPE and UID"),
        QStringLiteral("Identifies the tag in the reader's field and prints its TYPE and UID."),
        {waitOption(), jsonOption(QStringLiteral("print one JSON object: type and uid"))}, runIdentify};
}

// The synopsis, the description and the option rows are kept alike by hand: a new option needs its
// row here and its place in the synopsis. --section may be given once per section, and per its
// help mass, geometry and parts need --expert.
CommandSpec readCommand()
{
    return {QStringLiteral("read"),
        QStringLiteral("[--section NAME]... [--json] [--output FILE.xml|-] [--c-locale] [--per-parameter] "
                       "[--wait SECONDS] "
                       "[--expert [--password-stdin]]"),
        QStringLiteral("read the tag's values"),
        QStringLiteral("Reads sections of the tag (default MAIN DATA; all four with --expert) and prints one line per "
                       "value read: its name and its text, separated by a tab (a part-list entry: code, quantity "
                       "and edition). Only values that were read are printed; the others are named on stderr.\n\n"
                       "The tag is read in blocks of up to 64 bytes; --per-parameter reads each value and part-list "
                       "entry with requests of its own.\n\n"
                       "Numbers in the XML have the locale's decimal separator, as files of earlier versions do; "
                       "--c-locale (or the setting fileDecimalSeparator=point) writes a point. JSON always has a "
                       "point. A text on the tag with bytes outside 32..126 (other than its zero fill) is shown "
                       "without them, and a warning names it: a copy through a file will not carry them."),
        {sectionOption(QStringLiteral("main, mass, geometry or parts; once per section (mass, geometry and parts "
                                      "need --expert)")),
            jsonOption(QStringLiteral("print one JSON object: type, uid, values, partList (null for an entry not read) "
                                      "and failed")),
            {QStringLiteral("output"), QStringLiteral("FILE"),
                QStringLiteral(
                    "write the values to the dashboard XML file FILE, only when every value was read; - prints "
                    "the XML instead of the values; never replaces a folder, device or FIFO")},
            {QStringLiteral("c-locale"), {},
                QStringLiteral("with --output: numbers in the XML with a decimal point, whatever the locale")},
            {QStringLiteral("per-parameter"), {}, QStringLiteral("read each value with requests of its own")},
            waitOption(), expertOption(), passwordStdinOption()},
        runRead};
}

// Options without a factory are written inline as {name, valueName, help}; a row with {} as
// valueName is a flag, one with a valueName takes its value as --name VALUE or --name=VALUE. --set
// and --input are alternatives in the synopsis; --set may be given once per value.
CommandSpec writeCommand()
{
    return {QStringLiteral("write"),
        QStringLiteral("(--set CODE=TEXT... | --input FILE.xml|- [--force] [--section NAME]...) [--round] [--verify] "
                       "[--reset-counters] [--changed] [--any-tag] [--dry-run] [--json] --expert [--password-stdin]"),
        QStringLiteral("write values to the tag"),
        QStringLiteral("Writes the values given with --set, or those of a dashboard file, to the tag, and prints "
                       "DONE (VERIFY OK with --verify) when every value was written and acknowledged. A value the "
                       "tag holds otherwise than given (a number rounded with --round, a text forced with "
                       "characters above U+00FF, each kept as its low byte) is named on stderr (\"N stored as "
                       "...\") and after DONE.\n\n"
                       "Numbers are written without grouping (1234.5, not 1,234.5 or 1 234), with a point or a "
                       "comma as decimal separator.\n\n"
                       "Every write first saves the bytes it overwrites in $XDG_DATA_HOME/korvane-rfid/backups/UID/ "
                       "and records each value in $XDG_DATA_HOME/korvane-rfid/audit.jsonl."),
        {{QStringLiteral("set"), QStringLiteral("CODE=TEXT"),
             QStringLiteral("a value to write, each once; Dn=CODE,QUANTITY,EDITION sets part-list entry n and Dn=,, "
                            "deletes it; DC is read-only; a counter only takes 0 (with --reset-counters)")},
            {QStringLiteral("input"), QStringLiteral("FILE"),
                QStringLiteral(
                    "write the values of the dashboard XML file FILE (- reads it from standard input, not with "
                    "--password-stdin); a section empty in the file is written only when named with --section")},
            {QStringLiteral("force"), {},
                QStringLiteral("write a file with invalid fields anyway, naming each; a section none of whose "
                               "elements is there (names in lower case, sections swapped) is refused even so")},
            roundOption(QStringLiteral("with its line and column in a file")),
            sectionOption(QStringLiteral("with --input: write only this section (main, mass, geometry or parts); "
                                         "once per section")),
            {QStringLiteral("verify"), {}, QStringLiteral("read back what was written and compare")},
            {QStringLiteral("reset-counters"), {}, QStringLiteral("allow a counter to be reset to 0")},
            {QStringLiteral("changed"), {},
                QStringLiteral("write only the values that differ from what the tag holds (read first)")},
            {QStringLiteral("any-tag"), {},
                QStringLiteral("write also when the tag in the field is not the one the values came from, or the one "
                               "identified at the start")},
            {QStringLiteral("dry-run"), {},
                QStringLiteral("read what the tag holds of each value, print old -> new per value and write nothing "
                               "(exit 1 when a value could not be read)")},
            jsonOption(QStringLiteral("print one JSON object: uid, written, unchanged, failed, storedAs (name: the text "
                                      "the tag holds), verified and ok (with "
                                      "--dry-run: uid, values with name, old, new and changed, and failed)")),
            expertOption(), passwordStdinOption()},
        runWrite};
}

// Both options beyond the factories' name the output file; --output takes FILE as its value.
CommandSpec dumpCommand()
{
    return {QStringLiteral("dump"), QStringLiteral("--output FILE.json [--json] --expert [--password-stdin]"),
        QStringLiteral("save the tag's whole image"),
        QStringLiteral("Saves the tag's whole image (UID, type, every range the tool reads, both counters) in a JSON "
                       "file, only when every byte was read."),
        {{QStringLiteral("output"), QStringLiteral("FILE"), QStringLiteral("the image file to write")},
            jsonOption(QStringLiteral("print one JSON object: uid and file")), expertOption(), passwordStdinOption()},
        runDump};
}

// Writes an image back; --any-tag here allows a tag with another UID, per its help.
CommandSpec restoreCommand()
{
    return {QStringLiteral("restore"),
        QStringLiteral("--input FILE.json [--any-tag] [--json] --expert [--password-stdin]"),
        QStringLiteral("write an image back"),
        QStringLiteral("Writes an image (a dump or a backup) back to the tag and verifies it. Counters stay as they "
                       "are (a counter can only be reset)."),
        {{QStringLiteral("input"), QStringLiteral("FILE"), QStringLiteral("the image file to write back")},
            {QStringLiteral("any-tag"), {}, QStringLiteral("write it also to a tag with another UID")},
            jsonOption(QStringLiteral("print one JSON object: uid and verified")), expertOption(),
            passwordStdinOption()},
        runRestore};
}

// The longest synopsis: a template from a file or from the central database, then serial numbers
// (from a start or a central pool) or a CSV file of values. Its --round help adds the CSV column
// to the line, as rows of FILE.csv are checked too. --count, --max-failures and --delimiter take a
// value each.
CommandSpec stationCommand()
{
    return {QStringLiteral("station"),
        QStringLiteral(
            "(--input TEMPLATE.xml | --template NAME) (--serial-code CODE (--serial-start N | --serial-pool NAME) "
            "| --values FILE.csv|- [--delimiter CHAR]) [--round] [--count K] [--max-failures F] [--overwrite] [--json] "
            "--expert [--password-stdin]"),
        QStringLiteral("write tag after tag at a production station"),
        QStringLiteral("Waits for each tag in the field, writes it from the template (counters excepted) with its "
                       "own values (the serial number N, N+1, ... into the text parameter CODE, or the next row of "
                       "FILE.csv, whose header row names parameter codes), verifies it, prints one line per tag and "
                       "waits for it to leave. A tag whose name N is not empty is skipped unless --overwrite. A "
                       "serial number or row is used only once something was written. Every row of FILE.csv is "
                       "checked before the first tag: a run with a bad row (a name too long, a number that is "
                       "no number or has more decimals than its parameter keeps) is refused, each bad row named "
                       "with its line. A tag's line shows the values as the tag holds them.\n\n"
                       "Ends after K tags written (default with --values: one per row) or F failed tags in a row; "
                       "Ctrl+C stops after the current step and names a tag in progress. Then a summary: written, "
                       "failed, skipped, tags per minute. When the reader's port fails, it is closed and looked for "
                       "once a second (same path or USB identity), then the run goes on."),
        {{QStringLiteral("input"), QStringLiteral("FILE"), QStringLiteral("the template: a dashboard XML file")},
            {QStringLiteral("serial-code"), QStringLiteral("CODE"),
                QStringLiteral("the text parameter (N, DU or Link) that takes the serial number")},
            {QStringLiteral("serial-start"), QStringLiteral("N"), QStringLiteral("the first serial number")},
            {QStringLiteral("serial-pool"), QStringLiteral("NAME"),
                QStringLiteral("instead of --serial-start: take each serial from the central pool NAME when the tag is "
                               "about to be written (needs a database)")},
            {QStringLiteral("template"), QStringLiteral("NAME"),
                QStringLiteral("instead of --input: run from the current version of the central template NAME, fetched "
                               "once at the start (needs a database)")},
            {QStringLiteral("values"), QStringLiteral("FILE"),
                QStringLiteral("a CSV file: a header row of parameter codes, then one row per tag (- reads it from "
                               "standard input, not with --password-stdin)")},
            {QStringLiteral("delimiter"), QStringLiteral("CHAR"),
                QStringLiteral("the character between the cells of the CSV file (default ',', e.g. ';')")},
            roundOption(QStringLiteral("with its line (and for FILE.csv its column)")),
            {QStringLiteral("count"), QStringLiteral("K"), QStringLiteral("end after K tags written")},
            {QStringLiteral("max-failures"), QStringLiteral("F"),
                QStringLiteral("end after F failed tags in a row (default 3)")},
            {QStringLiteral("overwrite"), {}, QStringLiteral("write also a tag whose name N is not empty")},
            jsonOption(QStringLiteral("one JSON object per tag, then one for the summary")), expertOption(),
            passwordStdinOption()},
        runStation};
}

// Lists the audit trail, filtered by UID, station, parameter and a time range; --json is its only
// factory option and it takes neither --expert nor a password.
CommandSpec historyCommand()
{
    return {QStringLiteral("history"),
        QStringLiteral("[--central] [--uid UID] [--station ID] [--parameter CODE] [--since TIME] "
                       "[--until TIME] [--json]"),
        QStringLiteral("list the audit trail of the writes"),
        QStringLiteral("Lists the audit trail of the writes, one record per line: time, user@host, "
                       "UID, command, parameter, old value, new value, outcome, backup."),
        {{QStringLiteral("uid"), QStringLiteral("UID"), QStringLiteral("only the writes to this tag")},
            {QStringLiteral("central"), {},
                QStringLiteral("the central database's trail, of every station (needs a database)")},
            {QStringLiteral("station"), QStringLiteral("ID"), QStringLiteral("only the writes of this station")},
            {QStringLiteral("parameter"), QStringLiteral("CODE"), QStringLiteral("only this parameter")},
            {QStringLiteral("since"), QStringLiteral("TIME"),
                QStringLiteral("only from TIME on (ISO 8601, e.g. 2026-12-17T08:00:00Z; without a zone UTC)")},
            {QStringLiteral("until"), QStringLiteral("TIME"), QStringLiteral("only before TIME")},
            jsonOption(QStringLiteral("print the records as one JSON array"))},
        runHistory};
}

// Its subcommands (init, status, sync, pool create, serials, template put) are positional
// arguments left to runDb. The table lists only --start and --pool, and since one option list
// serves every subcommand, parseWords accepts either of them with any subcommand.
CommandSpec dbCommand()
{
    return {QStringLiteral("db"),
        QStringLiteral("init | status | sync | pool create NAME --start N | serials --pool NAME | template put NAME "
                       "FILE.xml"),
        QStringLiteral("the plant's central database"),
        QStringLiteral("init creates the schema or brings it up to date. status shows the server, the schema "
                       "version, this station's id (the setting station, else the host name) and how many audit "
                       "records wait to be sent. sync sends them (also done after every write, restore and station "
                       "run). pool create makes a pool of serial numbers starting at N. serials lists a pool's "
                       "serials: serial, state (taken, written, void), UID, station, time, reason. template put "
                       "stores a dashboard file, checked as write --input checks it, as the next version of the "
                       "central template NAME.\n\n"
                       "The database is given with --db, KORVANE_DB or the database setting."),
        {{QStringLiteral("start"), QStringLiteral("N"), QStringLiteral("pool create: the pool's first serial")},
            {QStringLiteral("pool"), QStringLiteral("NAME"), QStringLiteral("serials: the pool to list")}},
        runDb};
}

// Its roundOption text adds that each rounding is named on stderr, as runCheck prints one note per
// rounded value.
CommandSpec checkCommand()
{
    return {QStringLiteral("check"), QStringLiteral("[--round] FILE.xml"), QStringLiteral("check a dashboard file"),
        QStringLiteral("Lists every invalid or missing field of a dashboard XML file; exits 0 when "
                       "there is none, else 3. A section whose elements are all there and empty is left "
                       "alone, as write --input leaves it; a section none of whose elements is there (names "
                       "in lower case, sections swapped, entries renamed) is one line naming what it holds "
                       "instead. A text with characters above U+00FF is named with what --force would "
                       "store.\n\n"
                       "Numbers may have a point or a comma as decimal separator; the file may be "
                       "UTF-8 or declare ISO-8859-1; comments may stand anywhere. A file that is not "
                       "well-formed is named with the line and column of the fault. Numbers are written "
                       "without grouping; one with more decimals than its parameter keeps is named with its "
                       "line and column."),
        {roundOption(QStringLiteral("with its line and column; with it, each is named on stderr"))}, runCheck};
}

// Has its own --password-stdin row rather than passwordStdinOption, because here standard input
// gives up to two lines: the current password, then the new one.
CommandSpec setExpertPasswordCommand()
{
    return {QStringLiteral("set-expert-password"), QStringLiteral("[--password-stdin]"),
        QStringLiteral("store a new expert password"),
        QStringLiteral("Stores a new expert password; once one is set, the current one is asked first."),
        {{QStringLiteral("password-stdin"), {},
            QStringLiteral("read one password per line: the current password, then the new one (the new one alone "
                           "while none is set)")}},
        runSetExpertPassword};
}

// No options of its own; runHelp takes an optional command name as its one argument.
CommandSpec helpCommand()
{
    return {QStringLiteral("help"), QStringLiteral("[COMMAND]"), QStringLiteral("show the help of a command"),
        QStringLiteral("Shows the tool's help, or the help of COMMAND (as COMMAND --help does)."), {}, runHelp};
}

// The table keeps its rows in this order; each name must be unique, as findCommand returns the
// first row that matches.
std::vector<CommandSpec> makeCommandTable()
{
    return {portsCommand(), identifyCommand(), readCommand(), writeCommand(), dumpCommand(), restoreCommand(),
        stationCommand(), historyCommand(), dbCommand(), checkCommand(), setExpertPasswordCommand(), helpCommand()};
}

} // namespace

// A function-local static: built once, on the first call, with thread-safe initialisation. The
// vector is never changed afterwards, so the references and pointers into it (a CommandLine keeps
// a reference to its CommandSpec) stay valid for the program's life.
const std::vector<CommandSpec>& commandTable()
{
    static const std::vector<CommandSpec> commands = makeCommandTable();
    return commands;
}

// An exact, case-sensitive match on the name; nullptr for an unknown name, which runHelp turns
// into a usage failure.
const CommandSpec* findCommand(const QString& name)
{
    for (const CommandSpec& command : commandTable())
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace korvane::cli
