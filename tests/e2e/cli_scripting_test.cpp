/*
 * Runs korvane-rfid-cli the way a script would and checks what a script relies on: where the port
 * comes from, which exit code and JSON error each kind of failure gives, the ports listing, dry
 * runs, clashes over standard input, delimiter splitting, the progress line and --wait. Most tests
 * are table driven through gtest value parameters, and each case's name becomes its test name.
 * CliScripting can extend the fixture's environment per run and can write the port setting, and
 * jsonError picks the structured error out of stderr. When a case needs a faulty, empty or
 * changing reader, it starts its own SimulatedReader alongside the fixture's healthy one.
 */
#include "e2e/cli_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>

namespace korvane {
namespace {

// The JSON object a failed run with --json ends its stderr with.
QJsonObject jsonError(const QString& err)
{
    // SkipEmptyParts drops the empty piece after the final newline, so the last element is the
    // last printed line; on empty stderr the result is an empty object.
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    // A last line that is not JSON, or has no "error" member, also yields an empty object, so the
    // caller's code comparison then sees an empty string.
    return QJsonDocument::fromJson(lines.last().toUtf8()).object().value(QStringLiteral("error")).toObject();
}

class CliScripting : public Cli {
protected:
    // A run with its own additions to the environment.
    CliRun runWith(const QStringList& args, const QMap<QString, QString>& variables, const QByteArray& input = {})
    {
        // It starts the process exactly as runIn does, but only after the extra variables have
        // been added to the environment.
        QProcess process;
        // environment() removes the caller's KORVANE_PORT, so a KORVANE_PORT seen by this run can
        // only come from the variables argument.
        QProcessEnvironment env = environment();
        for (auto variable = variables.begin(); variable != variables.end(); ++variable)
            env.insert(variable.key(), variable.value());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"), args);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    void storePortSetting(const QString& port)
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("port"), port);
        // The settings are synced before the status check, so a failed write fails the test here
        // and not later as a puzzling port error from the tool.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
};

struct PortCase {
    const char* name;
    // An empty string means the source is not given, and "SIM" or "MISSING" are placeholders that
    // the test maps to paths.
    QString flag;        // --port, when given
    QString environment; // KORVANE_PORT, when set
    QString setting;     // the port setting, when set
    // In the table below, 0 means identify succeeded, 2 means no port was named anywhere and 7
    // means the chosen port could not be opened.
    int exitCode;
};

class CliDefaultPort : public CliScripting, public ::testing::WithParamInterface<PortCase> {};

// SIM stands for the simulated reader's port, MISSING for a path where no port is.
TEST_P(CliDefaultPort, ComesFromTheFlagThenTheEnvironmentThenTheSetting)
{
    const PortCase& c = GetParam();
    // Maps "SIM" to the simulated reader's pty and "MISSING" to a path with no device; any other
    // text would pass through unchanged.
    const auto path = [&](const QString& text) {
        return text == QLatin1String("SIM") ? sim.portPath() : text == QLatin1String("MISSING") ? QStringLiteral("/nonexistent/ttyX") : text;
    };
    // The setting is written only when the case names one, so in the other cases the settings file
    // has no port key at all.
    if (!c.setting.isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(storePortSetting(path(c.setting)));
    }
    QMap<QString, QString> variables;
    if (!c.environment.isEmpty())
        variables.insert(QStringLiteral("KORVANE_PORT"), path(c.environment));
    const QStringList args = c.flag.isEmpty() ? QStringList{"identify"} : QStringList{"identify", "--port", path(c.flag)};
    const CliRun result = runWith(args, variables);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    // Success has to mean the demo identity was read through the port that won, not merely that
    // the tool exited with 0.
    if (c.exitCode == 0) {
        EXPECT_EQ(result.out, QStringLiteral("TYPE A5\nUID E00401508C3D27\n"));
    }
    if (c.exitCode == 2) {
        EXPECT_TRUE(result.err.contains(QStringLiteral("needs --port PATH (or KORVANE_PORT, or the port setting)")))
            << result.err.toStdString();
    }
}

// EnvironmentNotPassedOver expects exit 7: KORVANE_PORT names a missing device, and the tool
// reports that failure even though the setting points at a working reader.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliDefaultPort,
    ::testing::Values(PortCase{"Flag", "SIM", {}, {}, 0}, PortCase{"Environment", {}, "SIM", {}, 0},
                      PortCase{"Setting", {}, {}, "SIM", 0},
                      PortCase{"EnvironmentBeforeSetting", {}, "SIM", "MISSING", 0},
                      PortCase{"FlagBeforeEnvironment", "SIM", "MISSING", "MISSING", 0},
                      PortCase{"EnvironmentNotPassedOver", {}, "MISSING", "SIM", 7}, PortCase{"None", {}, {}, {}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct CauseCase {
    const char* name;
    // The fixture's own reader is used when this list is empty; otherwise a second reader is
    // started with these options.
    QStringList simArgs; // the simulated reader's; empty: the fixture's healthy one
    QStringList args;    // PORT stands for the reader's port
    bool expert;
    int exitCode;
    // This is the "code" string expected in the JSON error, paired with the exit code so that both
    // are checked together.
    QString code;
    QString parameter; // empty: null
};

class CliCause : public CliScripting, public ::testing::WithParamInterface<CauseCase> {};

// A failure's exit code tells its cause, and with --json the failure is also one JSON object
// on stderr whose message is a line the tool printed.
TEST_P(CliCause, ExitCodeAndJsonErrorTellTheCause)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    const CauseCase& c = GetParam();
    // This reader is started only when simArgs is given, so without simArgs its port is never
    // used.
    SimulatedReader faulty;
    if (!c.simArgs.isEmpty()) {
        ASSERT_TRUE(faulty.start(c.simArgs)) << faulty.errorText().toStdString();
    }
    const QString port = c.simArgs.isEmpty() ? sim.portPath() : faulty.portPath();
    QStringList args = c.args;
    // Each "PORT" inside an argument is replaced, so PortMissing, which names its own path, is
    // left unchanged.
    args.replaceInStrings(QStringLiteral("PORT"), port);
    args << "--json";
    if (c.expert)
        args << "--expert" << "--password-stdin";
    // For PortBusy the test opens the pty itself and keeps it open through the run, so the tool
    // finds the port already in use.
    std::optional<QSerialPort> holder;
    if (QLatin1String(c.name) == QLatin1String("PortBusy")) {
        holder.emplace(port);
        ASSERT_TRUE(holder->open(QIODevice::ReadWrite)) << holder->errorString().toStdString();
    }
    // The password is on stdin for every case, but it matters only for the expert cases, which add
    // --password-stdin.
    const CliRun result = run(args, kCliPassword.toUtf8() + "\n");
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    const QJsonObject error = jsonError(result.err);
    EXPECT_EQ(error.value("code").toString(), c.code) << result.err.toStdString();
    // The expected parameter is JSON null, not an empty string, whenever the case names none.
    EXPECT_EQ(error.value("parameter"), c.parameter.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.parameter));
    const QString message = error.value("message").toString();
    EXPECT_FALSE(message.isEmpty());
    // The JSON message has to repeat, word for word, a full error line the tool already printed
    // for people.
    EXPECT_TRUE(result.err.contains(QStringLiteral("korvane-rfid-cli: error: ") + message + QLatin1Char('\n')))
        << result.err.toStdString();
}

// The exit codes map to causes as follows: 1 incomplete, 2 usage, 3 refused input, 4 password, 5
// no reader, 6 no tag and 7 port. The Password case writes without --expert and is still refused
// with 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliCause,
    ::testing::Values(
        CauseCase{"Usage", {}, {"--port", "PORT", "read", "--bogus"}, false, 2, "usage", "--bogus"},
        CauseCase{"RefusedInput", {}, {"--port", "PORT", "write", "--set", "XYZ=1"}, true, 3, "refused-input", {}},
        CauseCase{"Password", {}, {"--port", "PORT", "write", "--set", "N=A"}, false, 4, "password", {}},
        CauseCase{"ReaderSilent", {"--fault", "silence:1"}, {"--port", "PORT", "identify"}, false, 5, "no-reader", {}},
        CauseCase{"NoTag", {"--no-tag"}, {"--port", "PORT", "identify"}, false, 6, "no-tag", {}},
        CauseCase{"TagLeavesDuringTheRead", {"--demo", "--fault", "tag-leaves:8"},
                  {"--port", "PORT", "read", "--section", "parts"}, true, 6, "no-tag", {}},
        CauseCase{"ValueWithoutAnswer", {"--demo", "--fault", "silence:10"}, {"--port", "PORT", "read", "--per-parameter"},
                  false, 5, "no-reader", {}},
        CauseCase{"PortMissing", {}, {"--port", "/nonexistent/ttyX", "identify"}, false, 7, "port", {}},
        CauseCase{"PortBusy", {}, {"--port", "PORT", "identify"}, false, 7, "port", {}},
        CauseCase{"OneValueNotWritten", {}, {"--port", "PORT", "write", "--set", "CL=0"}, true, 1, "incomplete", "CL"}),
    [](const auto& info) { return std::string(info.param.name); });

// ports --json: one array, each port with its USB data (null numbers for a port without).
TEST_F(CliScripting, PortsAsJson)
{
    const CliRun result = run({"--port", sim.portPath(), "ports", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonArray ports = QJsonDocument::fromJson(result.out.toUtf8()).array();
    ASSERT_FALSE(ports.isEmpty()) << result.out.toStdString();
    bool listed = false;
    for (const QJsonValue& port : ports) {
        const QJsonObject object = port.toObject();
        // QJsonObject::keys() returns its keys sorted, so this alphabetical list requires each
        // port to have exactly these six members.
        EXPECT_EQ(QStringList(object.keys()), (QStringList{"description", "manufacturer", "path", "productId",
                                                           "serialNumber", "vendorId"}));
        listed = listed || object.value("path").toString() == sim.portPath();
        if (object.value("path").toString() == sim.portPath()) {
            // The simulated reader's pty has no USB data, so both of its numeric ids have to be
            // null and not zero.
            EXPECT_TRUE(object.value("vendorId").isNull() && object.value("productId").isNull());
        }
    }
    EXPECT_TRUE(listed) << result.out.toStdString();
}

struct DryRunCase {
    const char* name;
    QStringList args;
    QStringList out; // the lines on stdout
};

class CliDryRun : public CliScripting, public ::testing::WithParamInterface<DryRunCase> {};

// A dry run reads and compares, prints old -> new per value and sends no write frame: the
// tag, the backups and the audit trail stay as they were.
TEST_P(CliDryRun, ShowsOldAndNewAndSendsNoWrite)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    // This first write gives the tag known values, Shaft-1 and 12.5, for the comparisons. It also
    // creates the audit trail and a backup, so the reads below have something to snapshot.
    ASSERT_EQ(runExpert({"write", "--set", "N=Shaft-1", "--set", "M=12.5"}).exitCode, 0);
    const QByteArray tagBefore = sim.savedTag().value_or(TagMemory()).bank(1);
    QFile audit(dataFolder() + QStringLiteral("/audit.jsonl"));
    ASSERT_TRUE(audit.open(QIODevice::ReadOnly));
    const QByteArray auditBefore = audit.readAll();
    audit.close();
    // Backups are kept in a folder per UID, so the snapshot lists only the demo tag's backups.
    const QStringList backupsBefore = QDir(dataFolder() + QStringLiteral("/backups/E00401508C3D27")).entryList(QDir::Files);

    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.txt"));
    const CliRun result = runExpert(QStringList{"--trace", trace, "write", "--dry-run"} + GetParam().args);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The output is compared line by line with empty pieces dropped, so a trailing newline does
    // not matter.
    EXPECT_EQ(result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), GetParam().out);

    QFile traced(trace);
    ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
    const QByteArray text = traced.readAll();
    // The frame prefixes follow the messages given here: E2 or E1 frames are reads, E3 frames are
    // block writes and E0 frames are counter resets.
    EXPECT_TRUE(text.contains("\\x02E2") || text.contains("\\x02E1")) << "the tag was read";
    EXPECT_FALSE(text.contains("\\x02E3")) << "a block write was sent";
    EXPECT_FALSE(text.contains("\\x02E0")) << "a counter reset was sent";
    // The tag, the audit trail's bytes and the backup list are each compared with the snapshots
    // taken before the dry run.
    EXPECT_EQ(sim.savedTag().value_or(TagMemory()).bank(1), tagBefore);
    ASSERT_TRUE(audit.open(QIODevice::ReadOnly));
    EXPECT_EQ(audit.readAll(), auditBefore);
    EXPECT_EQ(QDir(dataFolder() + QStringLiteral("/backups/E00401508C3D27")).entryList(QDir::Files), backupsBefore);
}

// In Unchanged, M compares 12.50 with 12.5 and counts as unchanged, so values are compared as
// numbers and not as text. Json prints the whole report as a single line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliDryRun,
    ::testing::Values(
        DryRunCase{"Changed", {"--set", "N=Shaft-2"},
                   {"N: Shaft-1 -> Shaft-2", "DRY RUN: 1 of 1 values would change; nothing was written"}},
        DryRunCase{"Unchanged", {"--set", "N=Shaft-1", "--set", "M=12.5"},
                   {"N: Shaft-1 -> Shaft-1 (unchanged)", "M: 12.50 -> 12.5 (unchanged)",
                    "DRY RUN: 0 of 2 values would change; nothing was written"}},
        DryRunCase{"CounterWithoutReset", {"--set", "CL=0"},
                   {"CL: 0 -> 0 (not written without --reset-counters)",
                    "DRY RUN: 0 of 1 values would change; nothing was written"}},
        DryRunCase{"Json", {"--set", "N=Shaft-2", "--json"},
                   {"{\"dryRun\":true,\"failed\":[],\"uid\":\"E00401508C3D27\",\"values\":[{\"changed\":true,"
                    "\"name\":\"N\",\"new\":\"Shaft-2\",\"old\":\"Shaft-1\"}]}"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value whose bytes cannot be read makes the dry run fail, and still nothing is written.
TEST_F(CliScripting, DryRunThatCannotReadFails)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    SimulatedReader faulty;
    // The baud-rate query, the identification's three, the open bracket, the presence: the tag
    // leaves before the seventh request, which reads N for the comparison.
    ASSERT_TRUE(faulty.start({"--demo", "--fault", "tag-leaves:6"})) << faulty.errorText().toStdString();
    const CliRun result = run({"--port", faulty.portPath(), "write", "--dry-run", "--set", "N=X",
                               "--expert", "--password-stdin"},
                              kCliPassword.toUtf8() + "\n");
    // Exit 6 is the no-tag cause. Stdout still carries a dry-run summary, which counts 0 values
    // because none could be compared.
    EXPECT_EQ(result.exitCode, 6) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("korvane-rfid-cli: error: 1 value could not be read: N\n")))
        << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("DRY RUN: 0 of 0 values would change; nothing was written\n"));
}

struct StdinCase {
    const char* name;
    QStringList args;
    QString errorLine;
};

class CliStandardInput : public CliScripting, public ::testing::WithParamInterface<StdinCase> {};

// A file from standard input and a password from standard input cannot both be had.
TEST_P(CliStandardInput, IsRefusedWithThePasswordFromStandardInput)
{
    // A password is given on stdin, as the first two cases need, and DelimiterOfTwo ignores it
    // because it lacks --password-stdin.
    const CliRun result = run(onPort(GetParam().args), kCliPassword.toUtf8() + "\n");
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("korvane-rfid-cli: error: ") + GetParam().errorLine + QLatin1Char('\n')))
        << result.err.toStdString();
}

// Each case ends with usage exit 2. DelimiterOfTwo gets there through its two-character delimiter
// and not through a clash over stdin.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliStandardInput,
    ::testing::Values(
        StdinCase{"Write", {"write", "--input", "-", "--expert", "--password-stdin"},
                  "--input - and --password-stdin both read standard input: give one"},
        StdinCase{"Station", {"station", "--input", "t.xml", "--values", "-", "--expert", "--password-stdin"},
                  "--values - and --password-stdin both read standard input: give one"},
        StdinCase{"DelimiterOfTwo", {"station", "--input", "t.xml", "--values", "v.csv", "--delimiter", ";;", "--count", "1",
                                     "--expert"},
                  "--delimiter needs one character other than a quote or a line break, not ';;'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The values file's cells are split at the delimiter: its header names are judged one by one.
TEST_F(CliScripting, ValuesFileWithSemicolons)
{
    QTemporaryDir folder;
    QFile values(folder.filePath(QStringLiteral("values.csv")));
    ASSERT_TRUE(values.open(QIODevice::WriteOnly));
    // The header's two names are joined by a semicolon, so how they are judged depends on the
    // delimiter in force.
    values.write("N;XYZ\nA;1,5\n");
    values.close();
    const QStringList args{"station", "--input", "t.xml", "--values", values.fileName(), "--expert"};
    // With ";" the names are split: N passes and XYZ is refused with exit 3.
    const CliRun split = run(onPort(args + QStringList{"--delimiter", ";"}));
    EXPECT_EQ(split.exitCode, 3);
    EXPECT_TRUE(split.err.contains(QStringLiteral("header row: 'XYZ' is not the code of a parameter")))
        << split.err.toStdString();
    // Without --delimiter the whole header "N;XYZ" is judged as one name, so the default delimiter
    // is not a semicolon.
    const CliRun whole = run(onPort(args));
    EXPECT_TRUE(whole.err.contains(QStringLiteral("header row: 'N;XYZ' is not the code of a parameter")))
        << whole.err.toStdString();
}

// On a terminal the progress line is drawn on stderr; in a pipe never.
TEST_F(CliScripting, ProgressLineOnlyOnATerminal)
{
    // script runs a command under a pseudo-terminal, giving the tool a terminal on stderr that the
    // piped runs above never have.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed";
    const CliRun piped = run(onPort({"read", "--per-parameter"}));
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    // When piped, stderr must hold no carriage return, the character that redraws the progress
    // line.
    EXPECT_FALSE(piped.err.contains(QLatin1Char('\r'))) << piped.err.toStdString();
    QProcess process;
    process.setProcessEnvironment(environment());
    // -q suppresses script's own messages, -e passes on the tool's exit code and -c gives the
    // command; /dev/null stops the session from being saved to a file.
    process.start(script, {"-qec",
                           QStringLiteral("'%1' --port '%2' read --per-parameter")
                               .arg(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"), sim.portPath()),
                           "/dev/null"});
    ASSERT_TRUE(process.waitForStarted());
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    // Under script, the tool's stdout and stderr both reach the pty, which arrives here as
    // script's stdout.
    const QString terminal = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << terminal.toStdString();
    // The progress line is redrawn by a carriage return followed by ESC[K, which erases the old
    // line before the tool's prefix is written again.
    EXPECT_TRUE(terminal.contains(QStringLiteral("\r\x1b[Kkorvane-rfid-cli: "))) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(QStringLiteral("% Reading N"))) << terminal.toStdString();
}

// --wait: a tag that comes into the field later is found; without a tag the wait ends with 6.
TEST_F(CliScripting, WaitsForATag)
{
    SimulatedReader line;
    // The first tag leaves before the first presence request; the next comes three requests later.
    ASSERT_TRUE(line.start({"--sequence", "E0040100000B01,E0040100000B02", "--dwell-requests", "2", "--gap-requests", "3"}))
        << line.errorText().toStdString();
    // The first tag has left before the tool first checks for presence, and the second arrives
    // three requests later, within the wait.
    const CliRun waited = run({"--port", line.portPath(), "identify", "--wait", "20"});
    EXPECT_EQ(waited.exitCode, 0) << waited.err.toStdString();
    // Only the end of stdout is checked, and it has to show the second UID.
    EXPECT_TRUE(waited.out.endsWith(QStringLiteral("UID E0040100000B02\n"))) << waited.out.toStdString();
    // Finding no tag while waiting must not print the error a failed read gives.
    EXPECT_FALSE(waited.err.contains(QStringLiteral("READING TAG ERROR"))) << waited.err.toStdString();

    SimulatedReader empty;
    ASSERT_TRUE(empty.start({"--no-tag"})) << empty.errorText().toStdString();
    // With no tag ever present, the short wait runs out and the run ends with the no-tag cause and
    // exit 6.
    const CliRun none = run({"--port", empty.portPath(), "read", "--wait", "0.3", "--json"});
    EXPECT_EQ(none.exitCode, 6) << none.err.toStdString();
    EXPECT_EQ(jsonError(none.err).value("code").toString(), QStringLiteral("no-tag")) << none.err.toStdString();
}

} // namespace
} // namespace korvane
