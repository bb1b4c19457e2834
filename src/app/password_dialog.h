#pragma once

#include "access/password_attempts.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace korvane {

// "Enter Expert Mode Password": a password line edit with OK (default) and Cancel. After a
// wrong password it says so and is shown again, empty. While the wait after repeated wrong
// passwords runs, OK stays disabled and a line counts the seconds down; when the stored hash
// is refused, the line says why and OK stays disabled.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr, WallClock clock = systemClockMs);
    ~PasswordDialog() override;

    QString password() const;
    // The password was wrong: the message shows, the text box is emptied.
    void showWrongPassword();

private:
    void setUpPasswordField();
    void setUpNotices();
    QPushButton* setUpButtons();
    void layOut(QPushButton* cancel);
    void refuseStoredHash();
    void updateWait();

    QLineEdit* password_;
    QPushButton* ok_;
    QLabel* notice_;
    QLabel* wrongPassword_;
    QTimer* countdown_;
    WallClock clock_;
};

} // namespace korvane
