#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace korvane {

// "Enter Expert Mode Password": a password line edit with OK (default) and Cancel. After a
// wrong password it says so and is shown again, empty.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);
    ~PasswordDialog() override;

    QString password() const;
    // The password was wrong: the message shows, the text box is emptied.
    void showWrongPassword();

private:
    QLineEdit* password_;
    QLabel* wrongPassword_;
};

} // namespace korvane
