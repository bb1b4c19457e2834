#include "e2e/cli_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace korvane {
namespace {

struct PasswordStep {
    const char* name;
    QStringList args; // a read in expert mode when empty
    QByteArray input;
    int exitCode;
    const char* err; // a part of stderr, or nullptr for none
};

// set-expert-password asks for the current password once one is set (from stdin: the current
// one on the first line, the new one on the next), and every password is taken as given bytes.
TEST_F(Cli, ChangingTheExpertPasswordNeedsTheCurrentOne)
{
    const QStringList set{"set-expert-password", "--password-stdin"};
    const PasswordStep steps[] = {
        {"first password set freely", set, "first-pass1\n", 0, nullptr},
        {"new password alone", set, "newpass-5678\n", 3, "new password: no expert password was given; nothing was stored"},
        {"wrong current password", set, "first-pass\nnewpass-5678\n", 4,
         "current password: wrong expert password; nothing was stored"},
        {"new password not UTF-8", set, "first-pass1\nnew\xff\n", 3, "new password: the expert password is not valid UTF-8"},
        {"new password only whitespace", set, "first-pass1\n \t \n", 3, "must not be only whitespace"},
        {"unlock with a Latin-1 byte", {}, "first-pass\xe9\n", 4, "the expert password is not valid UTF-8"},
        {"right current password", set, "first-pass1\r\nnewpass-5678\r\n", 0, nullptr},
        {"old password after the change", {}, "first-pass1\n", 4, "wrong expert password"},
        {"new password after the change", {}, "newpass-5678\n", 0, nullptr},
    };
    for (const PasswordStep& step : steps) {
        SCOPED_TRACE(step.name);
        const QStringList args =
            step.args.isEmpty() ? onPort({"read", "--section", "mass", "--expert", "--password-stdin"}) : step.args;
        const CliRun result = run(args, step.input);
        EXPECT_EQ(result.exitCode, step.exitCode) << result.err.toStdString();
        if (step.err) {
            EXPECT_TRUE(result.err.contains(QLatin1String(step.err))) << result.err.toStdString();
        }
        EXPECT_EQ(QFile::permissions(settingsFile()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A hash in the system settings folder is the site's expert password: the user's own password
// no longer unlocks, set-expert-password refuses, and the user's file cannot replace it.
TEST_F(Cli, ASitePasswordInTheSystemFolderIsTheExpertPassword)
{
    const QStringList set{"set-expert-password", "--password-stdin"};
    ASSERT_EQ(run(set, "user-pass-1\n").exitCode, 0);
    // The site's hash, made as set-expert-password makes one, in a folder of its own.
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    const QString userFile = settingsFile();
    const QString userHash = QSettings(userFile, QSettings::IniFormat).value("expertPasswordHash").toString();
    ASSERT_EQ(run(set, "user-pass-1\nsite-pass-2\n").exitCode, 0);
    const QString siteHash = QSettings(userFile, QSettings::IniFormat).value("expertPasswordHash").toString();
    {
        QSettings user(userFile, QSettings::IniFormat);
        user.setValue("expertPasswordHash", userHash);
    }
    ASSERT_TRUE(QDir().mkpath(site.filePath("Korvane")));
    {
        QSettings siteSettings(site.filePath("Korvane/korvane-rfid.conf"), QSettings::IniFormat);
        siteSettings.setValue("expertPasswordHash", siteHash);
    }
    const QStringList read = onPort({"read", "--section", "mass", "--expert", "--password-stdin"});
    ASSERT_EQ(run(read, "user-pass-1\n").exitCode, 0) << "without the site folder the user's password holds";

    qputenv("XDG_CONFIG_DIRS", (QStringLiteral("/nonexistent:") + site.path()).toLocal8Bit());
    const PasswordStep steps[] = {
        {"the user's password", read, "user-pass-1\n", 4, "wrong expert password"},
        {"the site's password", read, "site-pass-2\n", 0, nullptr},
        {"a change", set, "site-pass-2\nnew-pass-3\n", 4, "the expert password is set by the site administrator"},
        {"the site's password after the refused change", read, "site-pass-2\n", 0, nullptr},
    };
    for (const PasswordStep& step : steps) {
        SCOPED_TRACE(step.name);
        const CliRun result = run(step.args, step.input);
        EXPECT_EQ(result.exitCode, step.exitCode) << result.err.toStdString();
        if (step.err) {
            EXPECT_TRUE(result.err.contains(QLatin1String(step.err))) << result.err.toStdString();
        }
    }
    qunsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(QSettings(userFile, QSettings::IniFormat).value("expertPasswordHash").toString(), userHash);
}

// After three wrong passwords the tool announces the wait and sleeps it out before it checks.
TEST_F(Cli, RepeatedWrongPasswordsMakeTheToolWait)
{
    ASSERT_NO_FATAL_FAILURE(storePassword());
    {
        // Three failures stamped in the future (a clock set back): the wait is the whole 2 s,
        // counted from the run, however slowly it starts.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("expertPasswordFailures"), QStringLiteral("3"));
        settings.setValue(QStringLiteral("expertPasswordLastFailure"),
                          QString::number(QDateTime::currentMSecsSinceEpoch() + 3'600'000));
    }
    const CliRun result = runExpert({"read", "--section", "mass"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("waiting 2 s after repeated wrong expert passwords")))
        << result.err.toStdString();
}

} // namespace
} // namespace korvane
