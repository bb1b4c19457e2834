#include "app/password_dialog.h"

#include "app/value_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

PasswordDialog::PasswordDialog(QWidget* parent)
    : QDialog(parent), password_(new QLineEdit(this)), wrongPassword_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Enter Expert Mode Password"));
    setObjectName(QStringLiteral("PasswordDlg"));
    auto* label = new QLabel(QStringLiteral("Enter password:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    password_->setObjectName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    // Wide enough for the whole title in a window frame: the title text in bold, its icon
    // and frame buttons beside it.
    QFont titleFont = font();
    titleFont.setBold(true);
    password_->setMinimumWidth(std::max(217, QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 140));
    wrongPassword_->setObjectName(QStringLiteral("lblWrongPassword"));
    wrongPassword_->setText(QStringLiteral("Wrong password: expert mode is not enabled."));
    QPalette warning = wrongPassword_->palette();
    warning.setColor(QPalette::WindowText, kFaultColour);
    wrongPassword_->setPalette(warning);
    wrongPassword_->hide();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(password_);
    layout->addWidget(wrongPassword_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    password_->setFocus();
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
}

} // namespace korvane
