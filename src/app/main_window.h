#pragma once

#include "app/command_runner.h"
#include "commands/operator.h"
#include "tagdata/dashboard.h"

#include <QMainWindow>
#include <QPointer>
#include <QQueue>
#include <array>

class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace korvane {

class StationDialog;

class DashboardGrid;
class DashboardModel;
class GridButtonBar;
class OutputPanel;
class PartLifeGauge;
class ReaderConnection;
class SidePanel;
class WindowMenu;
class WindowOperator;

// Form1, "KORVANE RFID": the operator window. It lays out the controls and wires them to the
// operations and to its pieces: the reader connection (ports, CONNECT, the watch, the tag
// found), the operator adapter (what operations tell and ask) and the command thread.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // extraPorts: ports given by path on the command line, listed and the first preselected.
    explicit MainWindow(const QStringList& extraPorts = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    const Dashboard& dashboard() const { return dashboard_; }
    const TagIdentity& tag() const;
    bool expertMode() const { return expertMode_; }
    bool commandRunning() const { return runner_->busy(); }
    DashboardGrid* grid(int section) const { return grids_.at(std::size_t(section)); }
    // What the operations tell the window and ask of the operator, on the window's thread.
    WindowOperator& windowOperator() const { return *operator_; }
    // A signal asked the program to end: the running command ends as its Stop would, its
    // records written, and the window closes without asking.
    void closeOnSignal();

signals:
    // A reader command has ended and its effects have reached the window.
    void commandFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the operations and the mode decide about the controls (the window's state table).
    struct ControlStates {
        bool checkTagPresence = false;
        bool readCommands = false;
        bool expertButton = false;
        bool writeCommands = false;
        bool gridButtons = true;
    };

    void buildLayout();
    QWidget* buildGridHost();
    QLayout* buildProgressRow();
    void buildStatusBar();
    void buildMenus();
    void buildFileMenu();
    void buildTagMenu();
    void buildViewMenu();
    void buildHelpMenu();
    void connectControls();
    void connectCommandButtons();
    void restoreWindowSettings();

    void btnEnableExpertClick();
    void btnXMLReadClick();
    void btnXMLWriteClick();
    void btnPulisciClick();
    void saveConsole();
    void runClear(void (*clear)(Dashboard&, Operator&));
    // writes: the command writes to the tag (closing the window during it asks first).
    // False when the runner takes no more commands (the window is closing).
    // unattended: the station's run, which shows no box and leaves the grid alone;
    // confirmChanges: show the changes and ask before writing them.
    bool runCommand(CommandRunner::Command command, bool writes = false, bool unattended = false,
                    bool confirmChanges = false);
    void onCommandFinished(bool portOpen, const TagIdentity& tag, const TagKnowledge& knowledge,
                           const CommandResult& result);
    void btnHistoryClick();
    void btnStationClick();
    // The station wrote these tags: the window's picture of them is out of date.
    void forgetTags(const QStringList& uids);
    void showFailureSummary(const CommandResult& result);
    void cancelCommand();
    bool writeRunning() const { return !runningWrites_.isEmpty() && runningWrites_.head(); }
    bool closeDuringWriteConfirmed();
    void updateModeDisplay();
    void setControlState(Control control, bool enabled);
    void applyControlStates();
    // A command disables the button that started it, and Qt moves the focus on: once the
    // command has ended, the focus goes back where the operator left it.
    void parkFocus(QWidget* hadFocus);
    void returnFocus();
    void toggleOutputPanel();
    void refreshGrids();

    Dashboard dashboard_;
    bool expertMode_ = false;
    ControlStates controls_;

    SidePanel* side_ = nullptr;
    GridButtonBar* gridButtons_ = nullptr;
    QTabWidget* gridHost_ = nullptr;
    std::array<DashboardModel*, kSectionCount> models_{};
    std::array<DashboardGrid*, kSectionCount> grids_{};
    PartLifeGauge* gauge_ = nullptr;
    OutputPanel* output_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::array<QLabel*, 4> panels_{};
    // The central database's upload and its waiting count (nothing without a database).
    class CentralUploadStatus* central_ = nullptr;
    WindowOperator* operator_ = nullptr;
    CommandRunner* runner_ = nullptr;
    ReaderConnection* connection_ = nullptr;
    // For each command handed to the runner and not yet finished, in order: whether it writes.
    QQueue<bool> runningWrites_;
    QPointer<StationDialog> stationDialog_;
    WindowMenu* menu_ = nullptr;
    // The control that had the focus when a command disabled it, and where Qt moved the focus.
    QPointer<QWidget> parkedFocus_;
    QPointer<QWidget> movedFocus_;
    bool askingToClose_ = false;
    bool closingOnSignal_ = false;
};

} // namespace korvane
