// korvane-rfid-cli with a central database: the db commands, the upload of the audit trail and
// stations taking serials from one pool, against the test program's own PostgreSQL and the
// simulated reader over its pty. Tags move through the field by request counts.
#include "plant/plant_schema.h"
#include "plant/serial_pool.h"
#include "plant_fixture.h"
#include "sim/demo_tag.h"
#include "support/simulated_reader.h"
#include "tagdata/print_qstring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <array>

namespace korvane {
namespace {

const QString kPassword = QStringLiteral("abcdef1234xyz");

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// One station's machine: its own settings (expert password, station id) and data (audit trail).
struct Machine {
    QTemporaryDir config;
    QTemporaryDir data;
    QString trail() const { return data.filePath(QStringLiteral("korvane-rfid/audit.jsonl")); }
};

// The lines of a file, empty ones left out.
QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A UID for tag n of station s.
QString uidOf(int station, int tag)
{
    return QStringLiteral("E00401%1%2").arg(station, 4, 10, QLatin1Char('0')).arg(tag, 4, 10, QLatin1Char('0'));
}

class CliPlant : public PlantTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PlantTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(prepareMachine(machines_[0], QStringLiteral("S0")));
    }

    QProcessEnvironment environment(const Machine& machine, bool withDatabase = true) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), machine.config.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), machine.data.path());
        env.insert(QStringLiteral("PGPASSWORD"), ThrowawayPostgres::password());
        env.remove(QStringLiteral("KORVANE_DB"));
        if (withDatabase)
            env.insert(QStringLiteral("KORVANE_DB"), conninfo());
        return env;
    }

    void startCli(QProcess& process, const QStringList& args, const QProcessEnvironment& env, const QByteArray& input = {})
    {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"), args);
        ASSERT_TRUE(process.waitForStarted());
        process.write(input);
        // Handed over now: without an event loop it would wait until the test waits for this
        // process, and stations started together would run one after another.
        if (!input.isEmpty())
            ASSERT_TRUE(process.waitForBytesWritten(30000));
        process.closeWriteChannel();
    }

    CliRun runOn(const QProcessEnvironment& env, const QStringList& args, const QByteArray& input = {})
    {
        QProcess process;
        startCli(process, args, env, input);
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    CliRun run(const QStringList& args, const QByteArray& input = {}) { return runOn(environment(machines_[0]), args, input); }

    QString settingsPath(const Machine& machine) const
    {
        return machine.config.filePath(QStringLiteral("Korvane/korvane-rfid.conf"));
    }

    // The expert password and the station id of a machine; the password's hash is made once, on
    // the first machine, and its settings copied to the others.
    void prepareMachine(Machine& machine, const QString& station)
    {
        ASSERT_TRUE(machine.config.isValid() && machine.data.isValid());
        QByteArray text;
        if (&machine == &machines_[0]) {
            const CliRun stored = runOn(environment(machine, false), {"set-expert-password", "--password-stdin"},
                                        kPassword.toUtf8() + "\n");
            ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
            QFile first(settingsPath(machine));
            ASSERT_TRUE(first.open(QIODevice::ReadOnly));
            text = first.readAll();
        } else {
            QFile first(settingsPath(machines_[0]));
            ASSERT_TRUE(first.open(QIODevice::ReadOnly));
            text = first.readAll();
            text.replace("station=S0\n", "");
            ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath(machine)).absolutePath()));
        }
        QFile settings(settingsPath(machine));
        ASSERT_TRUE(text.startsWith("[General]\n")) << text.toStdString();
        text.insert(10, "station=" + station.toUtf8() + "\n");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(text);
        settings.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void initDatabase()
    {
        const CliRun init = run({"db", "init"});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }

    // The template: the demonstration tag, as an expert-mode read saves it.
    QString templatePath()
    {
        const QString path = folder_.filePath(QStringLiteral("template.xml"));
        if (QFile::exists(path))
            return path;
        SimulatedReader reader;
        EXPECT_TRUE(reader.startWithTag(demoTag(), {"--profile", "instant"})) << reader.errorText().toStdString();
        const CliRun read = runOn(environment(machines_[0], false),
                                  {"--port", reader.portPath(), "read", "--output", path, "--expert", "--password-stdin"},
                                  kPassword.toUtf8() + "\n");
        EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
        return path;
    }

    // A line of tags passing one after another, each leaving once the station wrote and read it
    // back (a tag it does not finish: after 20 requests that neither read nor write it).
    void startLine(SimulatedReader& reader, const QStringList& uids)
    {
        QTemporaryDir* tags = tagFolders_.emplace_back(std::make_unique<QTemporaryDir>()).get();
        ASSERT_TRUE(reader.start({"--profile", "instant", "--sequence", uids.join(','), "--sequence-dir", tags->path(),
                                  "--leave-after-verify", "--dwell-requests", "20", "--gap-requests", "1"}))
            << reader.errorText().toStdString();
    }

    QStringList stationArgs(const SimulatedReader& reader, const QStringList& args)
    {
        return QStringList{"--port", reader.portPath(), "station", "--input", templatePath()} + args
            + QStringList{"--expert", "--password-stdin"};
    }

    std::array<Machine, 5> machines_;
    QTemporaryDir folder_;
    std::vector<std::unique_ptr<QTemporaryDir>> tagFolders_;
};

TEST_F(CliPlant, InitStatusAndTheUnusableSettings)
{
    const CliRun before = run({"db", "status"});
    EXPECT_EQ(before.exitCode, 1) << before.err.toStdString();
    EXPECT_TRUE(before.out.contains(QLatin1String("station\tS0\n"))) << before.out.toStdString();
    EXPECT_TRUE(before.err.contains(QLatin1String("db init"))) << before.err.toStdString();
    ASSERT_NO_FATAL_FAILURE(initDatabase());
    const CliRun again = run({"db", "init"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains(QLatin1String("up to date"))) << again.out.toStdString();
    const CliRun status = run({"db", "status"});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("schema\t%1\n").arg(currentSchemaVersion()))) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QLatin1String("waiting\t0\n")));
    EXPECT_TRUE(status.out.contains(QLatin1String("server\t")));

    struct Case {
        QStringList args;
        bool wrongPassword;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"--db", "host=/tmp password=hunter2", "db", "status"}, false, 2, "holds a password"},
        {{"--db", "postgresql://u:hunter2@localhost/x", "history", "--central"}, false, 2, "holds a password"},
        {{"--db", "host=/tmp dbname", "db", "status"}, false, 2, "malformed"},
        {{"db", "status"}, true, 1, "password authentication failed"},
        {{"--db", conninfo().replace(QLatin1String("korvane"), QLatin1String("nobodyhere")), "db", "sync"}, false, 1,
         "cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcessEnvironment env = environment(machines_[0]);
        if (c.wrongPassword)
            env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("hunter2"));
        const CliRun result = runOn(env, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String(c.message))) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QLatin1String("hunter2")) || result.out.contains(QLatin1String("hunter2")));
    }
}

// A write with the server down succeeds and its records wait; db sync sends them once, and the
// central history shows them as the local one does.
TEST_F(CliPlant, AWriteWithTheServerDownSucceedsAndItsRecordsWait)
{
    ASSERT_NO_FATAL_FAILURE(initDatabase());
    SimulatedReader reader;
    TagMemory memory;
    memory.setIdentity("A5", "E00401508C3D27");
    ASSERT_TRUE(reader.startWithTag(memory, {"--profile", "instant"})) << reader.errorText().toStdString();
    ASSERT_TRUE(server->stop());
    const CliRun write = run({"--port", reader.portPath(), "write", "--set", "N=Part-7", "--set", "DU=gear", "--expert",
                              "--password-stdin"},
                             kPassword.toUtf8() + "\n");
    EXPECT_EQ(write.exitCode, 0) << write.err.toStdString();
    // Two values: each an intent and an outcome record.
    EXPECT_TRUE(write.err.contains(QLatin1String("4 audit records wait to be sent to the database"))) << write.err.toStdString();
    const CliRun waiting = run({"db", "sync"});
    EXPECT_EQ(waiting.exitCode, 1);
    EXPECT_TRUE(waiting.err.contains(QLatin1String("4 audit records wait"))) << waiting.err.toStdString();

    ASSERT_TRUE(server->restart()) << server->errorText().toStdString();
    const CliRun sync = run({"db", "sync"});
    EXPECT_EQ(sync.exitCode, 0) << sync.err.toStdString();
    EXPECT_EQ(sync.out, QStringLiteral("4 audit records sent, 0 waiting\n"));
    EXPECT_EQ(run({"db", "sync"}).out, QStringLiteral("0 audit records sent, 0 waiting\n"));

    const CliRun local = run({"history", "--uid", "E00401508C3D27"});
    const CliRun central = run({"history", "--central", "--uid", "E00401508C3D27"});
    EXPECT_EQ(central.exitCode, 0) << central.err.toStdString();
    EXPECT_EQ(central.out, local.out);
    EXPECT_EQ(central.out.count(QLatin1Char('\n')), 2);
    EXPECT_EQ(run({"history", "--central", "--station", "S0", "--parameter", "DU"}).out.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(run({"history", "--central", "--station", "S9"}).out, QString());
    EXPECT_EQ(run({"history", "--central", "--since", "tomorrow"}).exitCode, 2);

    // Every record, intents included, names the station and the reader's port.
    const QStringList lines = linesOf(machines_[0].trail());
    ASSERT_EQ(lines.size(), 4);
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(QLatin1String("\"station\":\"S0\""))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("\"readerPort\":\"%1\"").arg(reader.portPath()))) << line.toStdString();
    }
}

// Five stations, each with its reader and ten tags, take their serials from one pool at once.
TEST_F(CliPlant, FiveStationsOnOnePoolWriteFiftyDistinctSerials)
{
    constexpr int kStations = 5;
    constexpr int kTags = 10;
    ASSERT_NO_FATAL_FAILURE(initDatabase());
    ASSERT_EQ(run({"db", "pool", "create", "line1", "--start", "5001"}).exitCode, 0);
    for (int s = 1; s < kStations; ++s)
        ASSERT_NO_FATAL_FAILURE(prepareMachine(machines_[std::size_t(s)], QStringLiteral("S%1").arg(s)));
    std::array<SimulatedReader, kStations> readers;
    std::array<QProcess, kStations> stations;
    for (int s = 0; s < kStations; ++s) {
        QStringList uids;
        for (int t = 0; t < kTags; ++t)
            uids.append(uidOf(s, t));
        ASSERT_NO_FATAL_FAILURE(startLine(readers[std::size_t(s)], uids));
    }
    for (int s = 0; s < kStations; ++s)
        ASSERT_NO_FATAL_FAILURE(startCli(stations[std::size_t(s)],
                                         stationArgs(readers[std::size_t(s)],
                                                     {"--serial-code", "N", "--serial-pool", "line1", "--count",
                                                      QString::number(kTags)}),
                                         environment(machines_[std::size_t(s)]), kPassword.toUtf8() + "\n"));
    int localRecords = 0;
    for (int s = 0; s < kStations; ++s) {
        QProcess& station = stations[std::size_t(s)];
        ASSERT_TRUE(station.waitForFinished(300000));
        const QString out = QString::fromUtf8(station.readAllStandardOutput());
        EXPECT_EQ(station.exitCode(), 0) << out.toStdString() << station.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("%1 written, 0 failed").arg(kTags))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("\n0 audit records wait to be sent to the database\n"))) << out.toStdString();
        localRecords += int(linesOf(machines_[std::size_t(s)].trail()).size());
    }

    const CliRun serials = run({"db", "serials", "--pool", "line1"});
    ASSERT_EQ(serials.exitCode, 0) << serials.err.toStdString();
    const QStringList rows = serials.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), kStations * kTags) << serials.out.toStdString();
    QSet<QString> uids;
    for (int n = 0; n < rows.size(); ++n) {
        const QStringList fields = rows[n].split(QLatin1Char('\t'));
        ASSERT_GE(fields.size(), 4);
        EXPECT_EQ(fields[0], QString::number(5001 + n));
        EXPECT_EQ(fields[1], QStringLiteral("written")) << rows[n].toStdString();
        uids.insert(fields[2]);
        // The serial is on the tag its row names, written by the station of that tag's line.
        EXPECT_EQ(fields[3], QStringLiteral("S%1").arg(fields[2].mid(6, 4).toInt()));
    }
    EXPECT_EQ(uids.size(), kStations * kTags);
    // Every local record is in the central trail once.
    const auto connection = connect();
    EXPECT_EQ(connection->exec("SELECT count(*) FROM audit_record").number(0, 0), localRecords);
    EXPECT_EQ(connection->exec("SELECT count(*) FROM audit_record WHERE parameter = 'N' AND outcome = 'written'").number(0, 0),
              kStations * kTags);
}

// The server stops after the first tag: the station says it waits and takes no tag; once the
// server is back it goes on. No serial twice, no record lost or doubled.
TEST_F(CliPlant, AStationWaitsForTheServerAndLosesNothing)
{
    constexpr int kTags = 3;
    ASSERT_NO_FATAL_FAILURE(initDatabase());
    ASSERT_EQ(run({"db", "pool", "create", "line1", "--start", "1"}).exitCode, 0);
    SimulatedReader reader;
    QStringList uids;
    for (int t = 0; t < kTags; ++t)
        uids.append(uidOf(0, t));
    ASSERT_NO_FATAL_FAILURE(startLine(reader, uids));
    QProcess station;
    ASSERT_NO_FATAL_FAILURE(startCli(station,
                                     stationArgs(reader, {"--serial-code", "N", "--serial-pool", "line1", "--count",
                                                          QString::number(kTags)}),
                                     environment(machines_[0]), kPassword.toUtf8() + "\n"));
    QByteArray out;
    const QByteArray first = uids[0].toLatin1() + "\tN=1\tOK\n";
    while (!out.contains(first) && station.waitForReadyRead(120000))
        out += station.readAllStandardOutput();
    ASSERT_TRUE(out.contains(first)) << out.toStdString() << station.readAllStandardError().toStdString();
    ASSERT_TRUE(server->stop());
    QByteArray err;
    station.setReadChannel(QProcess::StandardError);
    while (!err.contains("no serial number can be taken") && station.waitForReadyRead(120000))
        err += station.readAllStandardError();
    ASSERT_TRUE(err.contains("the station takes no tag until the database answers")) << err.toStdString();
    ASSERT_TRUE(server->restart()) << server->errorText().toStdString();
    ASSERT_TRUE(station.waitForFinished(120000));
    out += station.readAllStandardOutput();
    err += station.readAllStandardError();
    EXPECT_EQ(station.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("the database answers again: going on")) << err.toStdString();
    for (int t = 0; t < kTags; ++t)
        EXPECT_TRUE(out.contains(uids[t].toLatin1() + "\tN=" + QByteArray::number(t + 1) + "\tOK\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\n0 audit records wait to be sent to the database\n")) << out.toStdString();

    const auto connection = connect();
    const QVector<SerialEntry> serials = listSerials(*connection, QStringLiteral("line1"));
    ASSERT_EQ(serials.size(), kTags);
    for (int t = 0; t < kTags; ++t) {
        EXPECT_EQ(serials[t].serial, t + 1);
        EXPECT_EQ(serials[t].uid, uids[t]);
        EXPECT_EQ(serials[t].state, QStringLiteral("written"));
    }
    const QStringList local = linesOf(machines_[0].trail());
    EXPECT_EQ(connection->exec("SELECT count(*), count(DISTINCT line) FROM audit_record").number(0, 0), local.size());
    EXPECT_EQ(connection->exec("SELECT count(DISTINCT line) FROM audit_record").number(0, 0), local.size());
}

// A central template: stored once checked, run by name, named at the start and in every record;
// a new version stored during the run does not change it.
TEST_F(CliPlant, AStationRunsTheCentralTemplateItStartedWith)
{
    ASSERT_NO_FATAL_FAILURE(initDatabase());
    const QString bad = folder_.filePath(QStringLiteral("bad.xml"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<not a dashboard");
    file.close();
    EXPECT_EQ(run({"db", "template", "put", "T", bad}).exitCode, 3);
    const CliRun put = run({"db", "template", "put", "T", templatePath()});
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
    EXPECT_TRUE(put.out.startsWith(QLatin1String("template T v1 stored, SHA-256 "))) << put.out.toStdString();
    const QString sha = put.out.trimmed().section(QLatin1Char(' '), -1);

    SimulatedReader reader;
    ASSERT_NO_FATAL_FAILURE(startLine(reader, {uidOf(0, 0), uidOf(0, 1)}));
    QProcess station;
    ASSERT_NO_FATAL_FAILURE(startCli(station,
                                     QStringList{"--port", reader.portPath(), "station", "--template", "T", "--serial-code",
                                                 "N", "--serial-start", "1", "--count", "2", "--expert", "--password-stdin"},
                                     environment(machines_[0]), kPassword.toUtf8() + "\n"));
    QByteArray out;
    while (!out.contains(uidOf(0, 0).toLatin1()) && station.waitForReadyRead(120000))
        out += station.readAllStandardOutput();
    // Changed while the run goes on: the run keeps version 1.
    ASSERT_EQ(run({"db", "template", "put", "T", templatePath()}).exitCode, 0);
    ASSERT_TRUE(station.waitForFinished(120000));
    out += station.readAllStandardOutput();
    EXPECT_EQ(station.exitCode(), 0) << station.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith("template T v1, SHA-256 " + sha.toLatin1() + "\n")) << out.toStdString();
    const QStringList lines = linesOf(machines_[0].trail());
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(QLatin1String("\"template\":\"T v1\""))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("\"templateSha256\":\"%1\"").arg(sha))) << line.toStdString();
    }
    EXPECT_EQ(run({"--port", reader.portPath(), "station", "--template", "T", "--input", templatePath(), "--count", "1"})
                  .exitCode,
              2);
    EXPECT_EQ(run({"--port", reader.portPath(), "station", "--template", "missing", "--count", "1", "--expert",
                   "--password-stdin"},
                  kPassword.toUtf8() + "\n")
                  .exitCode,
              3);
}

} // namespace
} // namespace korvane
