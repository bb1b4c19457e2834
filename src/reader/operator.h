#pragma once

#include <QString>

namespace korvane {

enum class MessageIcon { Information, Warning, Error, Question };

// The program's name: the window caption and the title of its message boxes.
inline const QString kProgramTitle = QStringLiteral("KORVANE RFID");

// Status bar panels.
enum StatusPanel : int {
    spConnection = 0,
    spMode = 1,
    spTag = 2,
    spOutcome = 3,
};

// Controls whose enabled state the operations decide.
enum class Control {
    CheckTagPresence, // btnReadUID
    ReadCommands,     // jvsbReadParameter, jvsbReadSection, jvsbReadAllSections
    ExpertButton,     // btnEnableExpert
    WriteCommands,    // jvsbWriteParameter, jvsbWriteSection, jvsbWriteAllSections
    GridButtons,      // pGridButtons, the panel that holds the six command buttons
};

// Everything an operation tells the operator or asks of them. The window implements it with
// widgets (calls from the command thread are marshalled to the window thread; message boxes
// and confirmations block until answered); the command-line tool with stdout and stderr.
class Operator {
public:
    virtual ~Operator() = default;

    // Appends one console line; a text with embedded CR LF shows as several lines.
    virtual void appendConsole(const QString& line) = 0;
    virtual void clearConsole() = 0;
    virtual void setStatusText(int panel, const QString& text) = 0;
    virtual void setProgress(int position) = 0;
    // A modal box with one OK button.
    virtual void showMessage(MessageIcon icon, const QString& title, const QString& text) = 0;
    // A modal box with OK and Cancel, Cancel the default; true only for OK.
    virtual bool confirm(MessageIcon icon, const QString& title, const QString& text) = 0;
    virtual void setControlEnabled(Control control, bool enabled) = 0;
    // The operation has made another tab the active page.
    virtual void setActiveSection(int section) = 0;
    // The operation has changed one cell of the dashboard it works on.
    virtual void cellTextChanged(int section, int row, int column, const QString& text) = 0;
    // The XML viewer's text (the import shows the loaded file there; empty to clear it).
    virtual void setViewerText(const QString& text) = 0;
};

} // namespace korvane
