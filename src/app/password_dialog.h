#pragma once

#include <QDialog>

class QLineEdit;

namespace korvane {

// "Enter Expert Mode Password": a password line edit with OK (default) and Cancel.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);
    ~PasswordDialog() override;

    QString password() const;

private:
    QLineEdit* password_;
};

} // namespace korvane
