/*
 * End-to-end tests that start the built korvane-rfid-cli binary as a separate process and judge
 * only its exit code, stdout and stderr. runAlone starts it with no reader, which suffices for
 * help texts and refused command lines. listedCommands and listedOptions scrape the help output,
 * so the later checks follow whatever the help lists rather than a fixed copy. The help test
 * compares the three ways of asking for each help text, the usage cases check exit code 2 with an
 * exact error and hint, the placement test reads a simulated tag through the Cli fixture in
 * several spellings, and the manual test renders the man page source and checks it against the
 * help.
 */
#include "e2e/cli_fixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvane {
namespace {

// The tool without a reader: help texts and refused command lines need none.
CliRun runAlone(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    // KORVANE_BIN_DIR is pasted to the literal at compile time, so the binary of this build is
    // run, not one found on PATH.
    process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"), args);
    // EXPECT rather than ASSERT: ASSERT returns from the function and only compiles in a void one.
    // After a timeout the test goes on with whatever output was read.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The commands the general help lists: the first word of each line under "Commands:".
QStringList listedCommands()
{
    const QString help = runAlone({"--help"}).out;
    // Keeps the text after the "Commands:" line up to the first blank line, which ends that list.
    const QString list = help.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList commands;
    // A line indented by exactly two spaces starts a command; lines indented further continue a
    // description and are skipped.
    for (const QString& line : list.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")) && line.at(2) != QLatin1Char(' '))
            commands.append(line.mid(2).section(QLatin1Char(' '), 0, 0));
    return commands;
}

// The option names a help text lists ("  --name" at the start of a line).
QStringList listedOptions(const QString& help)
{
    QStringList options;
    // Only lines starting with two spaces then a lower-case long option count, so options named
    // inside descriptions are not picked up. Built once, being static.
    static const QRegularExpression optionLine(QStringLiteral("^  (--[a-z-]+)"), QRegularExpression::MultilineOption);
    for (auto match = optionLine.globalMatch(help); match.hasNext();)
        options.append(match.next().captured(1));
    return options;
}

// Collects every line longer than 80 characters; the checks expect an empty list, so a failure
// prints the offending lines.
QStringList linesOver80Columns(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.size() > 80)
            lines.append(line);
    return lines;
}

TEST(CliHelp, EveryCommandHasItsHelpThreeWaysWithin80Columns)
{
    const CliRun general = runAlone({"--help"});
    ASSERT_EQ(general.exitCode, 0);
    // Each way of asking for the general help must print the same text byte for byte.
    EXPECT_EQ(runAlone({"-h"}).out, general.out);
    EXPECT_EQ(runAlone({"help"}).out, general.out);
    // The help option before the command's name, as every option may stand there.
    EXPECT_EQ(runAlone({"--help", "write"}).out, runAlone({"write", "--help"}).out);
    // The general help must fit a terminal 80 columns wide.
    EXPECT_EQ(linesOver80Columns(general.out), QStringList());
    const QStringList commands = listedCommands();
    // The expected list pins both the set of commands and their order in the help.
    EXPECT_EQ(commands, (QStringList{"ports", "identify", "read", "write", "dump", "restore", "station", "history",
                                     "db", "check", "set-expert-password", "help"}));
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        // Per command, "command --help", "command -h" and "help command" must agree, start with
        // the usage line naming it, fit 80 columns and list the global --port.
        const CliRun help = runAlone({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: korvane-rfid-cli [OPTION]... %1").arg(command)))
            << help.out.toStdString();
        EXPECT_EQ(runAlone({command, "-h"}).out, help.out);
        EXPECT_EQ(runAlone({"help", command}).out, help.out);
        EXPECT_EQ(linesOver80Columns(help.out), QStringList());
        EXPECT_TRUE(listedOptions(help.out).contains(QStringLiteral("--port")));
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    }
}

// One refused command line: a name for the test, the arguments, and the error text expected after
// "error: ".
struct UsageCase {
    const char* name;
    QStringList args;
    QString errorLine;
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

// A command line the tool does not understand: exit 2, the reason in its own words, the hint.
TEST_P(CliUsage, IsRefusedInTheToolsWords)
{
    const UsageCase& c = GetParam();
    const CliRun result = runAlone(c.args);
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    // The whole stderr is compared: exactly the error line and the hint line, nothing more.
    EXPECT_EQ(result.err, QStringLiteral("korvane-rfid-cli: error: %1\nTry korvane-rfid-cli --help\n").arg(c.errorLine));
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
}

// The last argument turns each case's name into the test's name, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(UsageCase{"NoCommand", {}, "no command given (try --help)"},
                      UsageCase{"UnknownOptionAlone", {"--bogus"}, "unknown option --bogus"},
                      UsageCase{"UnknownOptionOfACommand", {"read", "--bogus"}, "unknown option or argument: --bogus"},
                      UsageCase{"UnknownOptionBeforeTheCommand", {"--bogus", "read"}, "unknown option --bogus"},
                      UsageCase{"UnknownOptionsValueNeverTakenForTheCommand", {"--password", "s3cret", "identify"},
                                "unknown option --password"},
                      UsageCase{"OptionOfAnotherCommand", {"identify", "--set", "N=1"},
                                "unknown option or argument: --set"},
                      UsageCase{"ExtraArgument", {"identify", "now"}, "unknown option or argument: now"},
                      UsageCase{"ValueMissingAtTheEnd", {"read", "--output"}, "--output needs a value"},
                      UsageCase{"GlobalValueMissing", {"identify", "--port"}, "--port needs a value"},
                      UsageCase{"ValueGivenToAFlag", {"read", "--per-parameter=yes"}, "--per-parameter takes no value"},
                      UsageCase{"UnknownCommand", {"fly"}, "unknown command fly (try --help)"},
                      UsageCase{"HelpOfAnUnknownCommand", {"help", "fly"}, "unknown command fly (try --help)"},
                      UsageCase{"CheckWithoutFile", {"check"}, "check needs a FILE.xml"},
                      UsageCase{"CheckWithTwoFiles", {"check", "a.xml", "b.xml"}, "unknown option or argument: b.xml"},
                      UsageCase{"UnknownSection", {"read", "--section=all"},
                                "unknown section all (main, mass, geometry or parts)"},
                      UsageCase{"ResyncOutOfRangeAfterTheCommand", {"identify", "--resync-ms=49"},
                                "--resync-ms needs a number of milliseconds from 50 to 10000, not 49"},
                      UsageCase{"WaitNotANumber", {"identify", "--wait", "soon"},
                                "--wait needs a number of seconds from 0 to 86400, not soon"},
                      UsageCase{"WaitBelowZero", {"read", "--wait=-1"},
                                "--wait needs a number of seconds from 0 to 86400, not -1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The options of every command stand before or after its name, with their value as the next
// word or after "=": each form reads the same tag the same way.
TEST_F(Cli, OptionsStandBeforeOrAfterTheCommand)
{
    // sim is the Cli fixture's simulated reader; its port path is handed to every form below.
    const QString port = sim.portPath();
    // The first form sets the reference output; the UID check makes sure a tag was really read
    // before the other forms are compared to it.
    const CliRun first = run({"--port", port, "read", "--json"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_TRUE(first.out.contains(QStringLiteral("\"uid\":\"E00401508C3D27\""))) << first.out.toStdString();
    // The forms vary the option's place, "--name value" against "--name=value", and a single dash
    // in place of two.
    const QList<QStringList> forms{{"read", "--port", port, "--json"},
                                   {"read", "--json", QStringLiteral("--port=") + port},
                                   {QStringLiteral("--port=") + port, "--json", "read"},
                                   {"-port", port, "read", "-json"}};
    for (const QStringList& args : forms) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun result = run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Every form must print exactly what the first form printed.
        EXPECT_EQ(result.out, first.out);
    }
}

// The manual page: every section a reader looks for, shown by man without a warning within 80
// columns, and every command and option of the help in it.
TEST(CliManual, ShowsCleanlyAndNamesEveryCommandAndOption)
{
    // Skipped rather than failed where no man program exists.
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        GTEST_SKIP() << "man is not installed";
    QFile source(QStringLiteral(KORVANE_SOURCE_DIR "/packaging/man/korvane-rfid-cli.1.in"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray page = source.readAll();
    // The placeholders of the source are filled so man renders the page as it will be installed.
    page.replace("@KORVANE_RELEASE_DATE@", "2026-01-01").replace("@PROJECT_VERSION@", KORVANE_PROJECT_VERSION);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("korvane-rfid-cli.1")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(page);
    file.close();

    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // MANWIDTH fixes the rendering width at 80 columns, so the width check below does not depend
    // on the terminal running the test.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    // A UTF-8 locale keeps the rendering the same on every machine.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    man.setProcessEnvironment(env);
    // -l renders the local file, -P cat writes it without a pager, and --warnings sends formatting
    // warnings to stderr, which must stay empty.
    man.start(QStringLiteral("man"), {"--warnings", "-l", "-P", "cat", file.fileName()});
    ASSERT_TRUE(man.waitForFinished(30000));
    EXPECT_EQ(man.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(man.readAllStandardError()), QString());
    // Hyphens may be set as U+2010 when a word is broken at one: compare with plain ones.
    const QString shown = QString::fromUtf8(man.readAllStandardOutput()).replace(QChar(0x2010), QLatin1Char('-'));
    EXPECT_EQ(linesOver80Columns(shown), QStringList());
    // Each heading must stand alone on its line.
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
                                "FILES", "EXAMPLES"})
        EXPECT_TRUE(shown.contains(QStringLiteral("\n%1\n").arg(QLatin1String(section)))) << section;
    for (const QString& command : listedCommands()) {
        // Command names are searched at the man body indent of seven spaces after a line break.
        EXPECT_TRUE(shown.contains(QStringLiteral("\n       %1").arg(command))) << command.toStdString();
        // Every option that a command's help lists must appear somewhere in the page.
        for (const QString& option : listedOptions(runAlone({command, "--help"}).out))
            EXPECT_TRUE(shown.contains(option)) << command.toStdString() << " " << option.toStdString();
    }
    const QString help = runAlone({"--help"}).out;
    // Takes the help's text after its "Exit status" heading line, up to the first blank line.
    const QString statuses =
        help.section(QStringLiteral("\nExit status"), 1).section(QLatin1Char('\n'), 1).section(QStringLiteral("\n\n"), 0, 0);
    static const QRegularExpression statusLine(QStringLiteral("^  (\\d+) "), QRegularExpression::MultilineOption);
    int listed = 0;
    for (auto match = statusLine.globalMatch(statuses); match.hasNext(); ++listed) {
        const QString code = match.next().captured(1);
        // The search is limited to the page after its EXIT STATUS heading; the added line break
        // lets a code on that part's first line match too.
        EXPECT_TRUE((QLatin1Char('\n') + shown.section(QStringLiteral("\nEXIT STATUS\n"), 1))
                        .contains(QStringLiteral("\n       %1 ").arg(code)))
            << code.toStdString();
    }
    // At least five codes must be found, so a help whose status list failed to parse cannot pass
    // with nothing checked.
    EXPECT_GE(listed, 5);
}

} // namespace
} // namespace korvane
