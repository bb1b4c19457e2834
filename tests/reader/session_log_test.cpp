// The session log: secrets hidden, whole lines, rotation, several writers on one file.
#include "reader/session_log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace korvane;

namespace {

// Reads a log file back as lines. It checks the file ends in a newline, so the last line was
// written whole. SkipEmptyParts drops the empty piece after that final newline. A missing file
// gives an empty list.
QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith('\n')) << path.toStdString();
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// "2026-12-17T16:40:00.123+01:00 [program pid] text"
const QRegularExpression kWholeLine(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}([+-]\\d\\d:\\d\\d|Z) \\[\\S+ \\d+\\] \\S.*$"));

// The arguments as the program received them, and the single line commandLineWithoutSecrets must
// make of them.
struct SecretCase {
    QStringList arguments;
    QString shown;
};

} // namespace

TEST(SessionLog, CommandLineHidesSecrets)
{
    // The value after a secret-bearing option is hidden, whether it is a separate argument or
    // follows "=". The value of --password-stdin is a flag with no value, so it stays. In a URL,
    // only the part between :// and @ is hidden, keeping host and database. A control byte is
    // written as \x01.
    const QList<SecretCase> cases = {
        {{"korvane-rfid-cli", "--port", "/dev/ttyUSB0", "read"}, "korvane-rfid-cli --port /dev/ttyUSB0 read"},
        {{"korvane-rfid-cli", "--password", "hunter2", "read"}, "korvane-rfid-cli --password <hidden> read"},
        {{"korvane-rfid-cli", "--password=hunter2"}, "korvane-rfid-cli --password=<hidden>"},
        {{"korvane-rfid-cli", "--expert", "--password-stdin", "write"}, "korvane-rfid-cli --expert --password-stdin write"},
        {{"korvane-rfid-cli", "--db", "host=plant user=op password=pw", "upload"},
         "korvane-rfid-cli --db <hidden> upload"},
        {{"korvane-rfid-cli", "--database-url=postgresql://op:pw@plant/db"}, "korvane-rfid-cli --database-url=<hidden>"},
        {{"korvane-rfid-cli", "--plant-connection", "dbname=x"}, "korvane-rfid-cli --plant-connection <hidden>"},
        {{"korvane-rfid", "postgresql://op:pw@plant/db"}, "korvane-rfid postgresql://<hidden>@plant/db"},
        {{"korvane-rfid", "password=pw"}, "korvane-rfid password=<hidden>"},
        {{"korvane-rfid", "--port", "/tmp/a\x01" "b"}, "korvane-rfid --port /tmp/a\\x01b"},
    };
    for (const SecretCase& c : cases)
        EXPECT_EQ(commandLineWithoutSecrets(c.arguments), c.shown) << c.arguments.join(' ').toStdString();
}

// In free text only the secret value is replaced: the other key=value pairs around it stay. A
// quoted value such as 'a b' is hidden whole, space included.
TEST(SessionLog, LinesHideSecrets)
{
    EXPECT_EQ(withoutSecrets(QStringLiteral("connecting host=plant password=s3cret dbname=tags")),
              QStringLiteral("connecting host=plant password=<hidden> dbname=tags"));
    EXPECT_EQ(withoutSecrets(QStringLiteral("Password: 'a b'")), QStringLiteral("Password: <hidden>"));
    EXPECT_EQ(withoutSecrets(QStringLiteral("upload to postgres://op:pw@plant:5432/db failed")),
              QStringLiteral("upload to postgres://<hidden>@plant:5432/db failed"));
    // A line with "=" but no secret-bearing name must pass unchanged.
    EXPECT_EQ(withoutSecrets(QStringLiteral("Parameter N = Gearbox housing GX40")),
              QStringLiteral("Parameter N = Gearbox housing GX40"));
}

TEST(SessionLog, HeaderNamesProgramVersionTimeAndCommandLine)
{
    const QStringList header = sessionHeader(QStringLiteral("korvane-rfid-cli"),
                                             {"korvane-rfid-cli", "--password", "pw", "identify"});
    // The first line names the program, the build's version, the start time and the process id.
    // The second repeats the command line with secrets hidden.
    ASSERT_EQ(header.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^korvane-rfid-cli " KORVANE_PROJECT_VERSION
                                                  " started \\d{4}-\\d\\d-\\d\\dT\\S+, process \\d+$"))
                    .match(header[0])
                    .hasMatch())
        << header[0].toStdString();
    EXPECT_EQ(header[1], QStringLiteral("command line: korvane-rfid-cli --password <hidden> identify"));
}

// Each line whole, with its time stamp; a console block's CR LF become lines of their own and
// control characters are escaped.
TEST(SessionLog, AppendsWholeEscapedLines)
{
    QTemporaryDir folder;
    // The logs subfolder does not exist yet, so the log must create it for openError to stay
    // empty.
    const QString path = folder.filePath(QStringLiteral("logs/session.log"));
    SessionLogFile log(path, QStringLiteral("korvane-rfid"));
    ASSERT_EQ(log.openError(), QString());
    ASSERT_TRUE(log.append(QStringLiteral("\r\nWRITING DATA")));
    ASSERT_TRUE(log.append(QStringLiteral("data string: \x01" "FF\x02" "18\x03\t\r")));
    const QStringList lines = linesOf(path);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_TRUE(kWholeLine.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] WRITING DATA")));
    // The tab is written as \x09, and the closing CR leaves nothing at the line's end.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] data string: \\x01FF\\x0218\\x03\\x09")));
}

// At its limit the log moves to .1, .1 to .2; three files are kept and no line is cut.
TEST(SessionLog, RotatesKeepingThreeFiles)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("session.log"));
    // The limit is 2000 bytes, with three files kept. Two hundred lines of roughly 70 bytes each
    // need several rotations, so a .3 would appear if old files were not dropped.
    SessionLogFile log(path, QStringLiteral("korvane-rfid"), 2000, 3);
    for (int n = 0; n < 200; ++n)
        ASSERT_TRUE(log.append(QStringLiteral("line %1 of the trace").arg(n)));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".1")));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".2")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".3")));
    int previous = 200;
    for (const QString& file : {path, path + QStringLiteral(".1"), path + QStringLiteral(".2")}) {
        // A file may pass its limit by at most the one line that crossed it, since lines are never
        // cut.
        EXPECT_LT(QFile(file).size(), 2000 + 200);
        const QStringList lines = linesOf(file);
        ASSERT_FALSE(lines.isEmpty());
        for (const QString& line : lines)
            EXPECT_TRUE(kWholeLine.match(line).hasMatch()) << line.toStdString();
        // Newer files hold later lines, and the lines of the files follow each other.
        const int last = lines.last().section(QLatin1Char(' '), -4, -4).toInt();
        EXPECT_EQ(last, previous - 1) << file.toStdString();
        // The next, older file must end on the line just before this one, so no line goes missing
        // between files.
        previous = lines.first().section(QLatin1Char(' '), -4, -4).toInt();
    }
}

// Two writers with files of their own on the same path, as two processes are: every line of
// both arrives whole, across rotations too.
TEST(SessionLog, SeveralWritersNeverMixLines)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("session.log"));
    constexpr int kLines = 400;
    // Each writer opens its own SessionLogFile on the shared path. Every line ends in 40 x's, so a
    // line broken into by the other writer fails the regex or endsWith check.
    const auto writer = [&](const QString& program, qint64 limit) {
        SessionLogFile log(path, program, limit, 3);
        for (int n = 0; n < kLines; ++n)
            log.append(QStringLiteral("%1 line %2 %3").arg(program).arg(n).arg(QString(40, QLatin1Char('x'))));
    };
    {
        // A limit of 1 << 30 bytes means no rotation in this round, so all 800 lines must sit in
        // one file.
        std::thread first(writer, QStringLiteral("first"), 1 << 30);
        std::thread second(writer, QStringLiteral("second"), 1 << 30);
        first.join();
        second.join();
    }
    const QStringList lines = linesOf(path);
    EXPECT_EQ(lines.size(), 2 * kLines);
    for (const QString& line : lines)
        EXPECT_TRUE(kWholeLine.match(line).hasMatch() && line.endsWith(QString(40, QLatin1Char('x')))) << line.toStdString();

    // The second round starts from an empty file.
    QFile::remove(path);
    {
        // At 8000 bytes, about 800 lines of some 90 bytes each force many rotations while both
        // writers run. Lines in dropped files are lost, so only wholeness is checked.
        std::thread first(writer, QStringLiteral("first"), 8000);
        std::thread second(writer, QStringLiteral("second"), 8000);
        first.join();
        second.join();
    }
    for (const QString& file : {path, path + QStringLiteral(".1"), path + QStringLiteral(".2")})
        for (const QString& line : linesOf(file))
            EXPECT_TRUE(kWholeLine.match(line).hasMatch() && line.endsWith(QString(40, QLatin1Char('x'))))
                << line.toStdString();
}

TEST(SessionLog, FolderFollowsXdgStateHome)
{
    // Saved here and put back at the end, so later tests see the variable as it was.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/var/tmp/state-of-test");
    // An absolute value is used as the base, with korvane-rfid appended.
    EXPECT_EQ(sessionLogFolder(), QStringLiteral("/var/tmp/state-of-test/korvane-rfid"));
    // A relative value is not a base directory: the default holds.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(sessionLogFolder(), QDir::homePath() + QStringLiteral("/.local/state/korvane-rfid"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(sessionLogFolder(), QDir::homePath() + QStringLiteral("/.local/state/korvane-rfid"));
    qputenv("XDG_STATE_HOME", saved);
}
