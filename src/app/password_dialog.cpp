#include "app/password_dialog.h"

#include "app/value_state.h"
#include "access/expert_password.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The countdown is redrawn often enough to never lag a second behind.
constexpr int kCountdownTickMs = 250;

} // namespace

PasswordDialog::PasswordDialog(QWidget* parent, WallClock clock)
    : QDialog(parent), password_(new QLineEdit(this)), ok_(new QPushButton(QStringLiteral("OK"), this)),
      notice_(new QLabel(this)), wrongPassword_(new QLabel(this)), countdown_(new QTimer(this)),
      clock_(std::move(clock))
{
    setWindowTitle(QStringLiteral("Enter Expert Mode Password"));
    setObjectName(QStringLiteral("PasswordDlg"));
    setUpPasswordField();
    setUpNotices();
    layOut(setUpButtons());
    password_->setFocus();

    if (!storedHashProblem().isEmpty()) {
        refuseStoredHash();
        return;
    }
    updateWait();
}

void PasswordDialog::setUpPasswordField()
{
    password_->setObjectName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    // Wide enough for the whole title in a window frame: the title text in bold, its icon
    // and frame buttons beside it.
    QFont titleFont = font();
    titleFont.setBold(true);
    password_->setMinimumWidth(std::max(217, QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 140));
}

// The line after a wrong password, and the notice of the wait with its countdown: both hidden
// until needed.
void PasswordDialog::setUpNotices()
{
    wrongPassword_->setObjectName(QStringLiteral("lblWrongPassword"));
    wrongPassword_->setText(QStringLiteral("Wrong password: expert mode is not enabled."));
    QPalette warning = wrongPassword_->palette();
    warning.setColor(QPalette::WindowText, kFaultColour);
    wrongPassword_->setPalette(warning);
    wrongPassword_->hide();
    notice_->setObjectName(QStringLiteral("WaitNotice"));
    notice_->setWordWrap(true);
    notice_->hide();
    countdown_->setInterval(kCountdownTickMs);
    connect(countdown_, &QTimer::timeout, this, &PasswordDialog::updateWait);
}

// OK (the default) accepts, Cancel rejects; returns Cancel.
QPushButton* PasswordDialog::setUpButtons()
{
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return cancel;
}

void PasswordDialog::layOut(QPushButton* cancel)
{
    auto* label = new QLabel(QStringLiteral("Enter password:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(password_);
    layout->addWidget(wrongPassword_);
    layout->addWidget(notice_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A stored hash that cannot be used: the notice says why, and no password is taken.
void PasswordDialog::refuseStoredHash()
{
    QString text = passwordOutcomeText(PasswordOutcome::UnusableHash);
    text[0] = text[0].toUpper();
    notice_->setText(text + QLatin1Char('.'));
    notice_->show();
    ok_->setEnabled(false);
}

PasswordDialog::~PasswordDialog()
{
    // The typed text is not kept beyond the dialog.
    password_->clear();
}

QString PasswordDialog::password() const
{
    return password_->text();
}

void PasswordDialog::showWrongPassword()
{
    password_->clear();
    wrongPassword_->show();
    password_->setFocus();
    updateWait();
}

void PasswordDialog::updateWait()
{
    const qint64 waitMs = ExpertLock(clock_).waitMs();
    ok_->setEnabled(waitMs == 0);
    notice_->setVisible(waitMs > 0);
    if (waitMs == 0) {
        countdown_->stop();
        return;
    }
    notice_->setText(QStringLiteral("Too many wrong passwords: wait %1 s.").arg((waitMs + 999) / 1000));
    countdown_->start();
}

} // namespace korvane
