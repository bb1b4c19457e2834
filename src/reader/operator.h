#pragma once

#include "tagdata/dashboard.h"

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

// What an operation may ask the operator; front-ends answer by the question, never by its text.
enum class Question {
    CounterReset,    // reset a counter to zero
    ImportOverwrite, // replace the dashboard with a file's values
    ClearContent,    // clear a parameter, a section or the whole dashboard
    OtherTag,        // write to a tag other than the one the values came from
    EraseValues,     // replace texts or part-list entries the tag holds by empty ones
    ChangesToWrite,  // write the values listed, each with what the tag holds and what it gets
};

// The console: trace and one line per value.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    // Appends one console line; a text with embedded CR LF shows as several lines.
    virtual void appendConsole(const QString& line) = 0;
    virtual void clearConsole() = 0;
    // One traced exchange took elapsedMs from writing its request to having its answer (the
    // whole wait when none came). A front-end may show it beside the trace; by default not.
    virtual void exchangeTimed(qint64 /*elapsedMs*/, bool /*answered*/) {}
};

// Status panels and the progress bar.
class StatusDisplay {
public:
    virtual ~StatusDisplay() = default;
    virtual void setStatusText(int panel, const QString& text) = 0;
    virtual void setProgress(int position) = 0;
};

// Message boxes and confirmations: they block the operation until answered.
class Questions {
public:
    virtual ~Questions() = default;
    // A modal box with one OK button.
    virtual void showMessage(MessageIcon icon, const QString& title, const QString& text) = 0;
    // A box with OK and Cancel, Cancel the default; true only for OK.
    virtual bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) = 0;
};

// The dashboard's view: controls, the active tab, cells and the XML viewer.
class DashboardView {
public:
    virtual ~DashboardView() = default;
    virtual void setControlEnabled(Control control, bool enabled) = 0;
    // The operation has made another tab the active page.
    virtual void setActiveSection(int section) = 0;
    // The operation has changed one cell of the dashboard it works on.
    virtual void cellTextChanged(int section, int row, int column, const QString& text) = 0;
    // The operation has learnt where a row's value came from.
    virtual void valueOriginChanged(int section, int row, ValueOrigin origin) = 0;
    // The XML viewer's text (the import shows the loaded file there; empty to clear it).
    virtual void setViewerText(const QString& text) = 0;
};

// Everything an operation tells the operator or asks of them. The window implements it with
// widgets (calls from the command thread are marshalled to the window thread; message boxes
// and confirmations block until answered); the command-line tool with stdout and stderr.
// What a command achieved is not told here but returned as its typed result.
class Operator : public ConsoleSink, public StatusDisplay, public Questions, public DashboardView {};

} // namespace korvane
