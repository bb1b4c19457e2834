#pragma once

#include "support/simulated_reader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {

inline const QString kCliPassword = QStringLiteral("abcdef1234xyz");

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// korvane-rfid-cli against the simulated reader, with its own settings and data folders.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid() && data_.isValid());
        TagMemory memory;
        memory.setIdentity("A5", "E00401508C3D27");
        ASSERT_TRUE(sim.startWithTag(memory, {"--profile", "instant"})) << sim.errorText().toStdString();
    }

    CliRun run(const QStringList& args, const QByteArray& input = {}) { return runIn(environment(), args, input); }
    // The same in another environment (a locale, for one).
    CliRun runIn(const QProcessEnvironment& env, const QStringList& args, const QByteArray& input = {})
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"), args);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // The runs' environment: their own settings and data folders.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data_.path());
        // A port of the caller's own is no default of the runs.
        env.remove(QStringLiteral("KORVANE_PORT"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), data_.filePath(QStringLiteral("state")));
        return env;
    }
    QStringList onPort(const QStringList& args) { return QStringList{"--port", sim.portPath()} + args; }
    // A command in expert mode, the password given on stdin.
    CliRun runExpert(const QStringList& args)
    {
        return run(onPort(args + QStringList{"--expert", "--password-stdin"}), kCliPassword.toUtf8() + "\n");
    }
    void storePassword()
    {
        ASSERT_EQ(run({"set-expert-password", "--password-stdin"}, kCliPassword.toUtf8() + "\n").exitCode, 0);
    }
    // The settings file of the runs (XDG_CONFIG_HOME/Korvane/korvane-rfid.conf).
    QString settingsFile() const { return config_.filePath(QStringLiteral("Korvane/korvane-rfid.conf")); }

    // The tool's data folder (backups, audit trail) in the test's own XDG_DATA_HOME.
    QString dataFolder() const { return data_.filePath(QStringLiteral("korvane-rfid")); }
    // The session log of the runs, in the test's own XDG_STATE_HOME.
    QString sessionLogFile() const { return data_.filePath(QStringLiteral("state/korvane-rfid/session.log")); }

    SimulatedReader sim;

private:
    QTemporaryDir config_;
    QTemporaryDir data_;
};

// Replaces a text in a file.
inline void editFile(const QString& path, const QString& from, const QString& to)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    ASSERT_TRUE(text.contains(from));
    text.replace(from, to);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace korvane
