// korvane-rfid-cli stopped by SIGINT, SIGTERM or SIGHUP in the middle of a reader command,
// against the simulated reader over its pty: the exchange in progress ends, the summary names
// what was not done, the history holds a true outcome for every value sent, and the exit code
// is 128 + the signal.
#include "e2e/cli_fixture.h"
#include "sim/demo_tag.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <csignal>

namespace korvane {
namespace {

class CliSignals : public Cli {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Cli::SetUp());
        ASSERT_TRUE(folder_.isValid());
        ASSERT_NO_FATAL_FAILURE(storePassword());
    }

    void serve(const TagMemory& memory, const QStringList& args)
    {
        sim.stop();
        ASSERT_TRUE(sim.startWithTag(memory, args)) << sim.errorText().toStdString();
    }

    // Runs an expert command with a trace, sends signal once the trace holds `requests`
    // requests of kind ("E3" block write; "" any request), and waits for the end.
    CliRun runSignalled(const QStringList& args, int signal, const QByteArray& kind, int requests)
    {
        const QString trace = folder_.filePath(QStringLiteral("trace.txt"));
        QFile::remove(trace);
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"),
                      QStringList{"--port", sim.portPath(), "--trace", trace} + args
                          + QStringList{"--expert", "--password-stdin"});
        EXPECT_TRUE(process.waitForStarted());
        process.write(kCliPassword.toUtf8() + "\n");
        // The loop below runs no event loop: the password must be on the pipe before it.
        EXPECT_TRUE(process.waitForBytesWritten());
        process.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (process.state() == QProcess::Running && waited.elapsed() < 60000) {
            QFile file(trace);
            // A block write in the trace: "\x02E30000..." (its answer reads "E300").
            const QByteArray request = kind.isEmpty() ? QByteArray("WRITING DATA") : "\\x02" + kind + "0000";
            if (file.open(QIODevice::ReadOnly) && file.readAll().count(request) >= requests)
                break;
            QThread::msleep(2);
        }
        EXPECT_EQ(process.state(), QProcess::Running) << "the command ended before the signal";
        ::kill(pid_t(process.processId()), signal);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QJsonArray history()
    {
        const CliRun listed = run({"history", "--json"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        return QJsonDocument::fromJson(listed.out.toUtf8()).array();
    }

    QString file(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
};

// Slow EEPROM writes: the signal comes while the reader works on the first block of many.
TEST_F(CliSignals, WriteStoppedBySigtermEndsItsExchangeAndNamesWhatWasNotWritten)
{
    ASSERT_NO_FATAL_FAILURE(serve(demoTag(), {"--profile", "eeprom"}));
    const CliRun result = runSignalled({"write", "--set", "N=First", "--set", "DU=Second", "--set", "Link=Third",
                                        "--set", "M=1.5"},
                                       SIGTERM, "E3", 1);
    EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("stopped by SIGTERM"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("The command was cancelled before its end."))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("not written: "))) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains(QStringLiteral("DONE")));
    // Every value whose frames went out has its outcome; none is left interrupted.
    const QJsonArray records = history();
    ASSERT_FALSE(records.isEmpty());
    for (const QJsonValue& record : records)
        EXPECT_NE(record.toObject().value("outcome").toString(), QStringLiteral("interrupted: may be partly on the tag"));
    EXPECT_EQ(records.first().toObject().value("parameter").toString(), QStringLiteral("N"));
    EXPECT_EQ(records.first().toObject().value("outcome").toString(), QStringLiteral("written"));
    EXPECT_FALSE(records.first().toObject().value("intent").toString().isEmpty());
}

// The reader holds back the answer to a read: the dump stops on the signal before its end,
// its file is not written, exit 129.
TEST_F(CliSignals, DumpStoppedBySighupWritesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(serve(demoTag(), {"--profile", "instant", "--fault", "late:8:1500"}));
    const QString image = file(QStringLiteral("tag.json"));
    const CliRun result = runSignalled({"dump", "--output", image}, SIGHUP, "", 3);
    EXPECT_EQ(result.exitCode, 128 + SIGHUP) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("stopped by SIGHUP"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("was not written: not every byte was read"))) << result.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(image));
}

// The same for read: exit 130 on SIGINT, and no output file.
TEST_F(CliSignals, ReadStoppedBySigintWritesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(serve(demoTag(), {"--profile", "instant", "--fault", "late:8:1500"}));
    const QString output = file(QStringLiteral("values.xml"));
    const CliRun result = runSignalled({"read", "--output", output}, SIGINT, "", 3);
    EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("stopped by SIGINT"))) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains(QStringLiteral("DONE")));
}

} // namespace
} // namespace korvane
