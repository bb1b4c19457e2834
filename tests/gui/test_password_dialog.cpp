// The expert password dialog's wait after repeated wrong passwords, on a clock of the test's
// own, and its refusal of an unusable stored hash.
#include "gui_support.h"

#include "app/password_dialog.h"
#include "access/expert_password.h"
#include "access/settings.h"

#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::gui;

// Qt Test runs init before each slot, so every test starts with a fresh settings folder that holds
// only the expert password set there.
class TestPasswordDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void waitCountsDownWithOkDisabled();
    void unusableHashIsNamedAndOkStaysDisabled();

private:
    // Held by pointer so that init can replace it; the folder must outlive every QSettings that
    // points at it.
    std::unique_ptr<QTemporaryDir> config_;
};

void TestPasswordDialog::init()
{
    config_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid());
    // Sends user-scope native settings into the temporary folder, so the tests neither read nor
    // change the real user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
    QVERIFY(ExpertLock().setPassword({}, "abcdef1234xyz") == PasswordOutcome::Accepted);
}

void TestPasswordDialog::waitCountsDownWithOkDisabled()
{
    qint64 now = 1'700'000'000'000;
    // The dialog reads the time only through this clock, so the test moves time by changing now.
    const WallClock clock = [&now] { return now; };
    // With these stored attempts the notice asks for 4 s, so the wait ends at now + 4000 ms.
    QVERIFY(saveFailedAttempts({4, now}));
    PasswordDialog dialog(nullptr, clock);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* ok = child<QPushButton>(&dialog, "OKBtn");
    auto* notice = child<QLabel>(&dialog, "WaitNotice");
    QVERIFY(!ok->isEnabled());
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Too many wrong passwords: wait 4 s."));
    // The dialog is not frozen while it waits: typing goes on.
    QTest::keyClicks(child<QLineEdit>(&dialog, "Password"), QStringLiteral("abc"));
    QCOMPARE(dialog.password(), QStringLiteral("abc"));

    // 2500 of the 4000 ms have passed, leaving 1500 ms; the notice shows 2 s, so leftover seconds
    // round up.
    now += 2500;
    QTRY_COMPARE(notice->text(), QStringLiteral("Too many wrong passwords: wait 2 s."));
    QVERIFY(!ok->isEnabled());
    // Now 4000 ms have passed, so the wait is over and OK comes back.
    now += 1500;
    QTRY_VERIFY(ok->isEnabled());
    QVERIFY(!notice->isVisible());
}

void TestPasswordDialog::unusableHashIsNamedAndOkStaysDisabled()
{
    QSettings settings = openToolSettings();
    // The m=4194304 in this hash is the figure the refusal must name in KiB.
    settings.setValue(settings_keys::expertPasswordHash,
                      QStringLiteral("$argon2id$v=19$m=4194304,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo"));
    QVERIFY(saveToolSettings(settings));
    PasswordDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!child<QPushButton>(&dialog, "OKBtn")->isEnabled());
    const QString text = child<QLabel>(&dialog, "WaitNotice")->text();
    QVERIFY2(text.startsWith(QStringLiteral("The stored expert password hash is refused (it asks for 4194304 KiB")),
             qPrintable(text));
}

QTEST_MAIN(TestPasswordDialog)
#include "test_password_dialog.moc"
