#pragma once

#include <QString>

class QWidget;

namespace korvane {

// One of the window's file dialogs.
struct FileDialogSetup {
    QString objectName; // OpenDialog1, SaveDialog1, ...
    QString title;
    QString filter;     // "XML file (*.xml)"
    QString suffix;     // added to a name typed without one (save dialogs)
    bool save = false;
    bool askBeforeReplacing = false;
};

// Shows the dialog in the folder of the last file chosen in any of the window's dialogs (kept
// in the tool's settings) and returns the chosen path, or empty when cancelled.
QString chooseFile(QWidget* parent, const FileDialogSetup& setup);

} // namespace korvane
