#include "support/simulated_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

const QString kPassword = QStringLiteral("abcdef1234xyz");

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// korvane-rfid-cli against the simulated reader, with its own settings folder.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        TagMemory memory;
        memory.setIdentity("A5", "E00401508C3D27");
        ASSERT_TRUE(sim.startWithTag(memory, {"--profile", "instant"})) << sim.errorText().toStdString();
    }

    CliRun run(const QStringList& args, const QByteArray& input = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"), args);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    QStringList onPort(const QStringList& args) { return QStringList{"--port", sim.portPath()} + args; }
    void storePassword() { ASSERT_EQ(run({"set-expert-password", "--password-stdin"}, kPassword.toUtf8() + "\n").exitCode, 0); }

    SimulatedReader sim;

private:
    QTemporaryDir config_;
};

TEST_F(Cli, IdentifyPrintsTypeAndUid)
{
    const CliRun result = run(onPort({"identify"}));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("TYPE A5\nUID E00401508C3D27\n"));
}

TEST(CliNoTag, IdentifyFailsWithTheReasonOnStderr)
{
    SimulatedReader sim;
    ASSERT_TRUE(sim.start({"--no-tag", "--profile", "instant"}));
    QProcess process;
    process.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-rfid-cli"), {"--port", sim.portPath(), "identify"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("READING TAG ERROR"))) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

TEST_F(Cli, WriteThenReadGivesBackTheValues)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    const CliRun written = run(onPort({"write", "--set", "N=Shaft-1", "--set", "Gx=-12.3", "--set", "D2=BRG-6205,4,AB",
                                       "--verify", "--expert", "--password-stdin"}),
                               kPassword.toUtf8() + "\n");
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringLiteral("VERIFY OK\n"));

    const CliRun text = run(onPort({"read"}));
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("N\tShaft-1\n"))) << text.out.toStdString();
    EXPECT_EQ(text.out.count(QLatin1Char('\n')), 13);

    const CliRun json = run(onPort({"read", "--section", "mass", "--section", "parts", "--json", "--expert",
                                    "--password-stdin"}),
                            kPassword.toUtf8() + "\n");
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(root.value("uid").toString(), QStringLiteral("E00401508C3D27"));
    EXPECT_EQ(root.value("values").toObject().value("Gx").toString(), QStringLiteral("-12.3"));
    EXPECT_FALSE(root.value("values").toObject().contains("N"));
    const QJsonArray parts = root.value("partList").toArray();
    ASSERT_EQ(parts.size(), 40);
    EXPECT_EQ(parts[1].toObject(), (QJsonObject{{"code", "BRG-6205"}, {"quantity", "4"}, {"edition", "AB"}}));
}

struct ExitCase {
    const char* name;
    QStringList args;
    QByteArray input;
    int exitCode;
    QString errorPart;
};

class CliExit : public Cli, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CliExit, RefusesWithItsExitCode)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    const ExitCase& c = GetParam();
    const bool needsPort = c.args.value(0) != QLatin1String("--no-port");
    const CliRun result = run(needsPort ? onPort(c.args) : c.args.mid(1), c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(c.errorPart)) << result.err.toStdString();
    // Nothing reached the tag.
    EXPECT_EQ(sim.savedTag().value_or(TagMemory()).bank(1).left(20), QByteArray(20, '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliExit,
    ::testing::Values(
        ExitCase{"NoPort", {"--no-port", "identify"}, {}, 2, "needs --port"},
        ExitCase{"UnknownCommand", {"fly"}, {}, 2, "unknown command"},
        ExitCase{"UnknownParameter", {"write", "--set", "XYZ=1", "--expert", "--password-stdin"}, "abcdef1234xyz\n", 3,
                 "XYZ: no such parameter"},
        ExitCase{"WrongPassword", {"write", "--set", "N=Ok", "--expert", "--password-stdin"}, "abcdef1234xy\n", 4,
                 "wrong expert password"},
        ExitCase{"WriteWithoutExpert", {"write", "--set", "N=Ok"}, {}, 4, "--expert"},
        ExitCase{"MassWithoutExpert", {"read", "--section", "mass"}, {}, 4, "--expert"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, InvalidInputListsEveryField)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    const CliRun result = run(onPort({"write", "--set", "N=Bad:Name", "--set", "M=700", "--set", "D1=X,5,ZZ", "--expert",
                                      "--password-stdin"}),
                              kPassword.toUtf8() + "\n");
    EXPECT_EQ(result.exitCode, 3);
    for (const char* field : {"N: ", "M: Value out of range", "D1 edition: "})
        EXPECT_TRUE(result.err.contains(QLatin1String(field))) << field << result.err.toStdString();
    EXPECT_EQ(sim.savedTag().value_or(TagMemory()).bank(1).left(20), QByteArray(20, '\0'));
}

// Replaces a text in a file.
void editFile(const QString& path, const QString& from, const QString& to)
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

TEST_F(Cli, ExportedFileIsCheckedAndWrittenBack)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dashboard.xml"));
    ASSERT_EQ(run(onPort({"write", "--set", "N=Shaft-1", "--expert", "--password-stdin"}), kPassword.toUtf8() + "\n").exitCode, 0);
    const CliRun exported = run(onPort({"read", "--output", path, "--expert", "--password-stdin"}), kPassword.toUtf8() + "\n");
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(run({"check", path}).exitCode, 0);

    ASSERT_NO_FATAL_FAILURE(editFile(path, QStringLiteral("Shaft-1"), QStringLiteral("Bad:Name")));
    const CliRun checked = run({"check", path});
    EXPECT_EQ(checked.exitCode, 3);
    EXPECT_TRUE(checked.out.contains(QStringLiteral("invalid char :"))) << checked.out.toStdString();
    const CliRun refused = run(onPort({"write", "--input", path, "--expert", "--password-stdin"}), kPassword.toUtf8() + "\n");
    EXPECT_EQ(refused.exitCode, 3);

    ASSERT_NO_FATAL_FAILURE(editFile(path, QStringLiteral("Bad:Name"), QStringLiteral("Other name")));
    const CliRun written = run(onPort({"write", "--input", path, "--section", "main", "--verify", "--expert", "--password-stdin"}),
                               kPassword.toUtf8() + "\n");
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(run(onPort({"read"})).out.startsWith(QStringLiteral("N\tOther name\n")));
}

} // namespace
} // namespace korvane
