/*
 * Tests the expert password lock and the tool's stored settings. A password is checked as raw
 * bytes, saved only as an Argon2id hash, and a stored hash that asks for too much cost is refused
 * before any work is done. Wrong attempts are counted in the settings, and the wait they cause is
 * measured on a clock the test sets itself, so no test really sleeps. Each SettingsTest points the
 * QSettings native user-scope path at a fresh temporary folder, so every test starts with no
 * settings and none leaks into the next. The file also covers owner-only permissions, the stored
 * reader pacing, read mode and last port, and the version text.
 */
#include "commands/commands.h"
#include "access/expert_password.h"
#include "access/settings.h"
#include "version/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

namespace korvane {
namespace {

// The valid password shared by the tests; the wrong variants below differ from it only in letter
// case, a trailing space or one missing character.
const QByteArray kPassword = "abcdef1234xyz";

// Every test gets its own empty settings folder.
class SettingsTest : public ::testing::Test {
protected:
    // The path is redirected before any test code reads settings; if the temporary folder could
    // not be made, the assertion stops the test here.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    }
    QString settingsFile() const { return dir_.filePath(QStringLiteral("Korvane/korvane-rfid.conf")); }
    // Writes a hash string straight into the settings, bypassing setPassword, so a test can plant
    // a hash the tool itself would never write.
    static void storeHash(const QString& hash)
    {
        QSettings settings = openToolSettings();
        settings.setValue(settings_keys::expertPasswordHash, hash);
        ASSERT_TRUE(saveToolSettings(settings));
    }

    QTemporaryDir dir_;
};

TEST_F(SettingsTest, NoPasswordConfiguredRefusesEverything)
{
    // With an empty folder no hash exists: tryPassword reports NotConfigured, and verification
    // fails even for an empty string.
    EXPECT_FALSE(isExpertPasswordConfigured());
    EXPECT_EQ(ExpertLock().tryPassword("anything"), PasswordOutcome::NotConfigured);
    EXPECT_FALSE(verifyExpertPassword(QString()));
    EXPECT_FALSE(verifyExpertPassword(QStringLiteral("anything")));
}

TEST_F(SettingsTest, StoredPasswordVerifiesExactlyAndIsKeptOnlyAsHash)
{
    // The first password is set with an empty current password, since none exists yet.
    ASSERT_EQ(ExpertLock().setPassword({}, kPassword), PasswordOutcome::Accepted);
    EXPECT_TRUE(isExpertPasswordConfigured());
    EXPECT_TRUE(verifyExpertPassword(QString::fromUtf8(kPassword)));
    // Each near miss must come back Wrong, so the comparison is exact down to case, whitespace and
    // length.
    for (const QByteArray wrong : {"Abcdef1234xyz", "abcdef1234xyz ", "abcdef1234xy"})
        EXPECT_EQ(ExpertLock().tryPassword(wrong), PasswordOutcome::Wrong) << wrong.toStdString();

    const QString stored = openToolSettings().value(settings_keys::expertPasswordHash).toString();
    // Only the encoded hash is kept: it starts with the Argon2id prefix and the password text
    // appears nowhere in it.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QString::fromUtf8(kPassword)));
}

struct TextCase {
    const char* name;
    QByteArray bytes;
    PasswordOutcome outcome;
};

// A password is taken as its bytes: anything but valid UTF-8 is refused, never turned into
// replacement characters; so are the empty and the whitespace-only password.
TEST_F(SettingsTest, PasswordTextIsCheckedAsGivenBytes)
{
    // The refused inputs cover a Latin-1 byte, a lone continuation byte, a cut sequence, an
    // overlong form and an encoded surrogate. The whitespace cases include non-ASCII spaces, so
    // the whitespace check reaches beyond ASCII.
    const TextCase cases[] = {
        {"plain", "abcdef1234xyz", PasswordOutcome::Accepted},
        {"two-byte letters", "p\xc3\xa4ssw\xc3\xb6rd", PasswordOutcome::Accepted},
        {"blanks inside and around", " a b ", PasswordOutcome::Accepted},
        {"Latin-1 byte", "caf\xe9", PasswordOutcome::NotUtf8},
        {"lone continuation byte", "\x80" "abc", PasswordOutcome::NotUtf8},
        {"cut sequence", "abc\xc3", PasswordOutcome::NotUtf8},
        {"overlong slash", "\xc0\xaf", PasswordOutcome::NotUtf8},
        {"surrogate", "\xed\xa0\x80", PasswordOutcome::NotUtf8},
        {"empty", "", PasswordOutcome::Empty},
        {"spaces", "   ", PasswordOutcome::OnlyWhitespace},
        {"tab and carriage return", "\t \r", PasswordOutcome::OnlyWhitespace},
        {"no-break and ideographic spaces", "\xc2\xa0\xe3\x80\x80", PasswordOutcome::OnlyWhitespace},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkPasswordText(c.bytes), c.outcome);
        // Accepted texts skip the setPassword check, so the folder stays without a password for
        // the cases that follow.
        if (c.outcome == PasswordOutcome::Accepted)
            continue;
        // Each refused text must be refused the same way by setPassword and leave no password set,
        // and its outcome needs a non-empty explanation.
        EXPECT_EQ(ExpertLock().setPassword({}, c.bytes), c.outcome);
        EXPECT_FALSE(isExpertPasswordConfigured());
        EXPECT_FALSE(passwordOutcomeText(c.outcome).isEmpty());
    }
    // Two invalid byte strings that would decode to the same text never open each other's lock.
    ASSERT_EQ(ExpertLock().setPassword({}, "pass\xc3\xa4"), PasswordOutcome::Accepted);
    EXPECT_EQ(ExpertLock().tryPassword("pass\xe4"), PasswordOutcome::NotUtf8);
    EXPECT_EQ(ExpertLock().tryPassword("pass\xff"), PasswordOutcome::NotUtf8);
}

struct ChangeCase {
    const char* name;
    QByteArray current;
    QByteArray next;
    PasswordOutcome outcome;
};

// Once a password is set, a new one needs the current one; the first is set freely.
TEST_F(SettingsTest, ChangingThePasswordNeedsTheCurrentOne)
{
    // Every case starts in its own folder with kPassword set, so the outcome of one case cannot
    // affect another.
    const ChangeCase cases[] = {
        {"right current password", kPassword, "newpass-5678", PasswordOutcome::Accepted},
        {"wrong current password", "abcdef1234xy", "newpass-5678", PasswordOutcome::Wrong},
        {"no current password", "", "newpass-5678", PasswordOutcome::Empty},
        {"current password not UTF-8", "abcdef1234xy\xff", "newpass-5678", PasswordOutcome::NotUtf8},
        {"new password only whitespace", kPassword, " \t", PasswordOutcome::OnlyWhitespace},
        {"new password not UTF-8", kPassword, "new\xfe", PasswordOutcome::NotUtf8},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        ASSERT_EQ(ExpertLock().setPassword("ignored while none is set", kPassword), PasswordOutcome::Accepted);

        EXPECT_EQ(ExpertLock().setPassword(c.current, c.next), c.outcome);
        const bool changed = c.outcome == PasswordOutcome::Accepted;
        // kPassword must still open the lock unless the change was accepted; after an accepted
        // change, only the new password opens it.
        EXPECT_EQ(ExpertLock().tryPassword(kPassword), changed ? PasswordOutcome::Wrong : PasswordOutcome::Accepted);
        if (changed) {
            EXPECT_EQ(ExpertLock().tryPassword(c.next), PasswordOutcome::Accepted);
        }
    }
}

struct HashCase {
    const char* name;
    QString hash;
    const char* problem; // a word of the reason, or nullptr when the hash is usable
};

// A hash asking for more than the limits is refused as it stands, never computed.
TEST_F(SettingsTest, HashesBeyondTheCostLimitsAreRefused)
{
    // The salt and hash fields are shared by every case, so only the algorithm name and the cost
    // parameters differ from one case to the next.
    const QString tail = QStringLiteral("$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");
    // Going by these cases, memory up to 1048576 and at most 8 passes are allowed, and exactly one
    // lane. A number too long to read, another algorithm, or a plain string each get a reason that
    // mentions Argon2id.
    const HashCase cases[] = {
        {"what the tool writes", QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1") + tail, nullptr},
        {"at the limits", QStringLiteral("$argon2id$v=19$m=1048576,t=8,p=1") + tail, nullptr},
        {"memory above 1 GiB", QStringLiteral("$argon2id$v=19$m=1048577,t=2,p=1") + tail, "memory"},
        {"4 TiB of memory", QStringLiteral("$argon2id$v=19$m=4294967295,t=2,p=1") + tail, "memory"},
        {"nine passes", QStringLiteral("$argon2id$v=19$m=65536,t=9,p=1") + tail, "passes"},
        {"a million passes", QStringLiteral("$argon2id$v=19$m=65536,t=1000000,p=1") + tail, "passes"},
        {"two lanes", QStringLiteral("$argon2id$v=19$m=65536,t=2,p=2") + tail, "lanes"},
        {"number too long to read", QStringLiteral("$argon2id$v=19$m=99999999999,t=2,p=1") + tail, "Argon2id"},
        {"another algorithm", QStringLiteral("$argon2i$v=19$m=65536,t=2,p=1") + tail, "Argon2id"},
        {"no hash at all", QStringLiteral("secret"), "Argon2id"},
    };
    for (const HashCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = hashCostProblem(c.hash);
        if (!c.problem) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
        // A planted bad hash must be reported with the same text by storedHashProblem. Both try
        // and set then return UnusableHash, and the outcome text carries the reason.
        storeHash(c.hash);
        EXPECT_EQ(storedHashProblem(), problem);
        EXPECT_EQ(ExpertLock().tryPassword(kPassword), PasswordOutcome::UnusableHash);
        EXPECT_EQ(ExpertLock().setPassword(kPassword, "newpass-5678"), PasswordOutcome::UnusableHash);
        EXPECT_TRUE(passwordOutcomeText(PasswordOutcome::UnusableHash).contains(problem));
    }
}

struct DelayCase {
    int failures;
    qint64 delayMs;
};

TEST(AttemptDelay, GrowsAfterThreeWrongPasswordsUpToItsCap)
{
    // No delay for up to two failures. From three failures the delay starts at 2000 ms and
    // doubles, so seven would give 32000 but is capped at 30000. The cap also holds at INT_MAX
    // failures, with no overflow.
    const DelayCase cases[] = {{0, 0},      {1, 0},      {2, 0},      {3, 2000},   {4, 4000},
                               {5, 8000},   {6, 16000},  {7, 30000},  {40, 30000}, {INT_MAX, 30000}};
    for (const DelayCase& c : cases)
        EXPECT_EQ(attemptDelayMs(c.failures), c.delayMs) << c.failures;
    // The pair is the failure count and the time of the last failure. Four failures mean a 4000 ms
    // delay, so 1000 ms after the last failure 3000 ms remain, and 4000 ms after it none remain. A
    // "now" before the last failure, such as 0, gives the full 4000 ms rather than 104000.
    EXPECT_EQ(remainingWaitMs({4, 100000}, 101000), 3000);
    EXPECT_EQ(remainingWaitMs({4, 100000}, 104000), 0);
    EXPECT_EQ(remainingWaitMs({4, 100000}, 0), 4000);
}

// A last failure after now (the clock was set back) costs one delay from now, not more.
TEST_F(SettingsTest, AClockSetBackDoesNotLockTheOperatorOut)
{
    qint64 now = 1'700'000'000'000;
    // The lambda captures now by reference, so moving now forward moves the lock's clock without
    // any waiting.
    ExpertLock lock([&now] { return now; });
    ASSERT_EQ(lock.setPassword({}, kPassword), PasswordOutcome::Accepted);
    // The last failure is stored an hour in the future, yet the wait is only one delay from now,
    // 4000 ms.
    ASSERT_TRUE(saveFailedAttempts({4, now + 3'600'000}));
    EXPECT_EQ(lock.waitMs(), 4000);
    now += 4000;
    EXPECT_EQ(lock.waitMs(), 0);
    EXPECT_EQ(lock.tryPassword(kPassword), PasswordOutcome::Accepted);
}

// The lock on a clock of the test's own: no real waiting.
TEST_F(SettingsTest, WrongPasswordsMakeTheNextTryWait)
{
    qint64 now = 1'700'000'000'000;
    ExpertLock lock([&now] { return now; });
    ASSERT_EQ(lock.setPassword({}, kPassword), PasswordOutcome::Accepted);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lock.waitMs(), 0);
        EXPECT_EQ(lock.tryPassword("guess"), PasswordOutcome::Wrong);
    }
    EXPECT_EQ(lock.waitMs(), 2000);
    now += 1999;
    EXPECT_EQ(lock.waitMs(), 1);
    // Too early: not checked, not counted, even the right password.
    EXPECT_EQ(lock.tryPassword(kPassword), PasswordOutcome::TooEarly);
    EXPECT_EQ(lock.setPassword(kPassword, "newpass-5678"), PasswordOutcome::TooEarly);
    // The count stays at three, so the tries made too early left no mark.
    EXPECT_EQ(loadFailedAttempts().count, 3);
    now += 1;
    EXPECT_EQ(lock.tryPassword("guess"), PasswordOutcome::Wrong);
    // The fourth failure doubles the delay to 4000 ms.
    EXPECT_EQ(lock.waitMs(), 4000);
    // Another program on the same settings (the window, the command-line tool) waits alike.
    EXPECT_EQ(ExpertLock([&now] { return now + 1000; }).waitMs(), 3000);
    now += 4000;
    EXPECT_EQ(lock.tryPassword(kPassword), PasswordOutcome::Accepted);
    EXPECT_EQ(lock.waitMs(), 0);
    // A right password clears the stored count.
    EXPECT_EQ(loadFailedAttempts().count, 0);
}

struct ModeCase {
    const char* name;
    std::function<void(const QString& file)> before; // what the settings file is like first
    std::function<void()> save;                        // how the tool saves
};

// The settings file holds the hash: however it is saved, only its owner may read it.
TEST_F(SettingsTest, SettingsFileIsOwnerOnly)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const auto nothing = [](const QString&) {};
    // Creates the folder and a small settings file, then widens its permissions so group and
    // others can read it.
    const auto worldReadable = [ownerOnly](const QString& file) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nlastPort=/dev/ttyS0\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    };
    const ModeCase cases[] = {
        {"new password, no folder yet", nothing, [] { ExpertLock().setPassword({}, kPassword); }},
        {"new password over a world-readable file", worldReadable, [] { ExpertLock().setPassword({}, kPassword); }},
        {"a wrong password counted", nothing,
         [] {
             ExpertLock().setPassword({}, kPassword);
             ExpertLock().tryPassword("guess");
         }},
        {"a plain QSettings save", nothing, [] { openToolSettings().setValue(QStringLiteral("geometry"), 1); }},
        {"a plain save over a world-readable file", worldReadable,
         [] { openToolSettings().setValue(QStringLiteral("geometry"), 1); }},
        {"the last port over a world-readable file", worldReadable,
         [] { setLastPortSetting(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("0403:6001:A10K3XYZ")); }},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        const QString file = dir.filePath(QStringLiteral("Korvane/korvane-rfid.conf"));
        c.before(file);
        // Checked after the file is prepared, so the folder permission check runs only where the
        // save itself created the folder.
        const bool folderExisted = QFileInfo::exists(QFileInfo(file).absolutePath());
        c.save();
        // The user flags describe the running user's own access and change with who runs the test,
        // so they are masked out; what remains must be exactly owner read and write.
        EXPECT_EQ(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), ownerOnly);
        // A non-empty file shows the save really wrote something.
        EXPECT_GT(QFileInfo(file).size(), 0);
        if (!folderExisted) {
            // A folder the save created must be readable, writable and enterable by its owner
            // alone.
            EXPECT_EQ(QFile::permissions(QFileInfo(file).absolutePath()) &
                          ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
}

TEST_F(SettingsTest, ReaderPacingDefaultsToPacedAndKeepsFixed)
{
    // With nothing stored, pacing is ReaderPaced; FixedWaits is stored as the text "fixed".
    EXPECT_EQ(readerPacingSetting(), ReaderPacing::ReaderPaced);
    setReaderPacingSetting(ReaderPacing::FixedWaits);
    EXPECT_EQ(readerPacingSetting(), ReaderPacing::FixedWaits);
    EXPECT_EQ(openToolSettings().value(settings_keys::readerPacing).toString(), QStringLiteral("fixed"));
}

TEST_F(SettingsTest, ReadModeDefaultsToPerParameterAndKeepsBlocks)
{
    // With nothing stored, the read mode is PerParameter; Blocks is stored as "blocks", and
    // switching back must also be kept.
    EXPECT_EQ(readModeSetting(), ReadMode::PerParameter);
    setReadModeSetting(ReadMode::Blocks);
    EXPECT_EQ(readModeSetting(), ReadMode::Blocks);
    EXPECT_EQ(openToolSettings().value(settings_keys::readMode).toString(), QStringLiteral("blocks"));
    setReadModeSetting(ReadMode::PerParameter);
    EXPECT_EQ(readModeSetting(), ReadMode::PerParameter);
}

// The identity is saved with its port: a port without USB data leaves none of an earlier one.
TEST_F(SettingsTest, LastPortKeepsItsUsbIdentity)
{
    setLastPortSetting(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("0403:6001:A10K3XYZ"));
    EXPECT_EQ(lastPortSetting(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(lastPortUsbIdentitySetting(), QStringLiteral("0403:6001:A10K3XYZ"));
    // Saving a port with an empty identity must clear the earlier port's identity rather than
    // leave it behind.
    setLastPortSetting(QStringLiteral("/dev/ttyS0"), QString());
    EXPECT_EQ(lastPortSetting(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(lastPortUsbIdentitySetting(), QString());
}

TEST(VersionText, IsTheFourNumberVersionSetInCMake)
{
    // The text must equal the version macro from the build, be exactly four dot-separated numbers,
    // and appear after the program name and a space in the version line.
    EXPECT_EQ(fileVersionText(), QStringLiteral(KORVANE_PROJECT_VERSION));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(fileVersionText()).hasMatch());
    EXPECT_EQ(versionLine(QStringLiteral("korvane-rfid")), QStringLiteral("korvane-rfid " KORVANE_PROJECT_VERSION));
}

} // namespace
} // namespace korvane
