#include "e2e/cli_fixture.h"

#include <QDateTime>
#include <QSettings>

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
