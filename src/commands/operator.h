#pragma once

#include "reader/operator.h"
#include "tagdata/dashboard.h"

namespace korvane {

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

// Status panels and the progress bar.
class StatusDisplay {
public:
    virtual ~StatusDisplay() = default;
    virtual void setStatusText(int panel, const QString& text) = 0;
    virtual void setProgress(int position) = 0;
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
class Operator : public LinkOperator, public StatusDisplay, public DashboardView {};

} // namespace korvane
