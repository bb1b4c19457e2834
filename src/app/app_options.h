#pragma once

#include <QStringList>

namespace korvane {

// The command line of korvane-rfid.
struct AppOptions {
    QStringList ports;
    bool setExpertPassword = false;
    bool help = false;
    QString error;
    QString helpText;
};

AppOptions parseAppOptions(const QStringList& arguments);

// --set-expert-password: asks twice on the terminal and stores the hash. Returns the exit code.
int runSetExpertPassword();

} // namespace korvane
