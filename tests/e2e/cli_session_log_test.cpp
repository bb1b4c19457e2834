// The command-line tool's session log and the header and time stamps of its trace.
#include "e2e/cli_fixture.h"

#include <QRegularExpression>

using namespace korvane;

namespace {

QString textOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Every run leaves its lines in the log: the header with the version and the command line,
// the exchanges, what stderr said and the exit code; a secret given on the command line never.
TEST_F(Cli, EveryRunLeavesASessionLogWithoutSecrets)
{
    ASSERT_EQ(run(onPort({"identify"})).exitCode, 0);
    const CliRun refused = run(onPort({"--password", "hunter2secret", "identify"}));
    EXPECT_EQ(refused.exitCode, 2);

    const QString log = textOf(sessionLogFile());
    const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* \\[korvane-rfid-cli \\d+\\] ");
    for (const QString& expected :
         {stamp + QStringLiteral("korvane-rfid-cli " KORVANE_PROJECT_VERSION " started "),
          stamp + QStringLiteral("command line: \\S*korvane-rfid-cli --port \\S+ identify$"),
          stamp + QStringLiteral("WRITING DATA$"), stamp + QStringLiteral("data string: \\\\x01FF\\\\x0218"),
          stamp + QStringLiteral("ended, exit code 0$"),
          stamp + QStringLiteral("command line: \\S*korvane-rfid-cli --port \\S+ --password <hidden> identify$"),
          stamp + QStringLiteral("error: unknown option --password$"), stamp + QStringLiteral("ended, exit code 2$")})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n)") + expected, QRegularExpression::MultilineOption)
                        .match(log)
                        .hasMatch())
            << expected.toStdString() << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("hunter2secret")));
    // The password typed for expert mode is read from stdin and reaches no log.
    storePassword();
    ASSERT_EQ(runExpert({"write", "--set", "M=12.34"}).exitCode, 0);
    EXPECT_FALSE(textOf(sessionLogFile()).contains(kCliPassword));
}

// The trace starts with the log's header; each line with the time of day.
TEST_F(Cli, TraceHasTheHeaderAndTimeStamps)
{
    const QString trace = sessionLogFile() + QStringLiteral(".trace.txt");
    ASSERT_EQ(run(QStringList{"--trace", trace} + onPort({"identify"})).exitCode, 0);
    const QStringList lines = textOf(trace).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("korvane-rfid-cli " KORVANE_PROJECT_VERSION " started ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("command line: "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" identify"))) << lines[1].toStdString();
    const QRegularExpression timed(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\S"));
    for (qsizetype n = 2; n < lines.size(); ++n)
        EXPECT_TRUE(timed.match(lines[n]).hasMatch()) << lines[n].toStdString();
}
