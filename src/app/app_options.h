#pragma once

#include <QStringList>

namespace korvane {

// The command line of korvane-rfid.
struct AppOptions {
    QStringList ports;
    bool setExpertPassword = false;
    bool help = false;
    bool version = false;
    QString error;
    QString helpText;
};

// The program's own options; Qt's standard options (-platform, -style, -session, -reverse...)
// are skipped here and left to QApplication.
AppOptions parseAppOptions(const QStringList& arguments);
// The arguments without Qt's standard options and their values, in the forms QApplication takes
// (-platform offscreen, --platform offscreen; -style=fusion for the style options only): any
// other form is left for the program's own parser to refuse.
QStringList withoutQtOptions(const QStringList& arguments);

// --set-expert-password: asks on the terminal for the current password (once one is set), then
// twice for the new one, and stores its hash. Returns the exit code.
int runSetExpertPassword();

} // namespace korvane
