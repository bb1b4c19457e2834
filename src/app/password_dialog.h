#pragma once

#include "operations/password_attempts.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace korvane {

// "Enter Expert Mode Password": a password line edit with OK (default) and Cancel. While the
// wait after repeated wrong passwords runs, OK stays disabled and a line counts the seconds down;
// when the stored hash is refused, the line says why and OK stays disabled.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr, WallClock clock = systemClockMs);
    ~PasswordDialog() override;

    QString password() const;

private:
    void updateWait();

    QLineEdit* password_;
    QPushButton* ok_;
    QLabel* notice_;
    QTimer* countdown_;
    WallClock clock_;
};

} // namespace korvane
