#include "app/password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent), password_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Enter Expert Mode Password"));
    setObjectName(QStringLiteral("PasswordDlg"));
    auto* label = new QLabel(QStringLiteral("Enter password:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    password_->setObjectName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setMinimumWidth(217);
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

} // namespace korvane
