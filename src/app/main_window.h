#pragma once

#include "app/command_runner.h"
#include "commands/operator.h"
#include "tagdata/dashboard.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <array>

class QLabel;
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
class ReaderWatch;
class SidePanel;
class WindowMenu;
struct SerialPortDescription;

// Form1, "KORVANE RFID": the whole operator window. It wires the controls to the operations,
// shows what they report (it is their Operator) and runs reader commands on the command thread.
class MainWindow : public QMainWindow, public Operator, public CommandBoxes, public TimedConsole {
    Q_OBJECT
public:
    // extraPorts: ports given by path on the command line, listed and the first preselected.
    explicit MainWindow(const QStringList& extraPorts = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    const Dashboard& dashboard() const { return dashboard_; }
    const TagIdentity& tag() const { return tag_; }
    bool expertMode() const { return expertMode_; }
    bool commandRunning() const { return runner_->busy(); }
    DashboardGrid* grid(int section) const { return grids_.at(std::size_t(section)); }
    // A signal asked the program to end: the running command ends as its Stop would, its
    // records written, and the window closes without asking.
    void closeOnSignal();

    void appendConsole(const QString& line) override;
    void clearConsole() override;
    void exchangeTimed(qint64 elapsedMs, bool answered) override;
    void appendConsoleAt(const QTime& made, const QString& line) override;
    void exchangeTimedAt(const QTime& made, qint64 elapsedMs, bool answered) override;
    void setStatusText(int panel, const QString& text) override;
    void setProgress(int position) override;
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) override;
    void setControlEnabled(Control control, bool enabled) override;
    void setActiveSection(int section) override;
    void cellTextChanged(int section, int row, int column, const QString& text) override;
    void valueOriginChanged(int section, int row, ValueOrigin origin) override;
    void setViewerText(const QString& text) override;
    void openCommandBox(const CommandBox& box, std::function<void(bool ok)> answered) override;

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
    void buildStatusBar();
    void buildMenus();
    void showShortcuts();
    void showAbout();
    void openLogFolder();
    void connectControls();
    void connectCommandButtons();
    void fillPortBox();
    void refreshPortList();
    void listPorts(const QList<SerialPortDescription>& ports);
    // The USB identity of the device at path, empty for a port without USB data.
    QString usbIdentityAt(const QString& path) const;
    void connectReaderWatch();
    // A port closed without the operator asking: the reader may have been unplugged.
    void readerPortClosed();
    void restoreWindowSettings();

    void cbComPortChange();
    void btnDisConnectClick();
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
    QStringList unreadValueNames() const;
    void onCommandFinished(bool portOpen, const TagIdentity& tag, const TagKnowledge& knowledge,
                           const CommandResult& result);
    void btnHistoryClick();
    void btnStationClick();
    void showDisconnected();
    void showFailureSummary(const CommandResult& result);
    void cancelCommand();
    // Answers every box a command waits on with Cancel.
    void answerCommandBoxes();
    bool writeRunning() const { return !runningWrites_.isEmpty() && runningWrites_.head(); }
    bool closeDuringWriteConfirmed();
    void updateModeDisplay();
    void applyControlStates();
    // A command disables the button that started it, and Qt moves the focus on: once the
    // command has ended, the focus goes back where the operator left it.
    void parkFocus(QWidget* hadFocus);
    void returnFocus();
    void toggleOutputPanel();
    void refreshGrids();
    QString chooseXmlFile(bool save);
    QMessageBox* makeBox(MessageIcon icon, const QString& title, const QString& text, bool question);

    Dashboard dashboard_;
    TagIdentity tag_;
    bool expertMode_ = false;
    bool portOpen_ = false;
    QString portName_;
    // Ports given by path on the command line: always listed.
    QStringList extraPorts_;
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
    CommandRunner* runner_ = nullptr;
    ReaderWatch* watch_ = nullptr;
    // For each command handed to the runner and not yet finished, in order: whether it writes.
    QQueue<bool> runningWrites_;
    // The boxes a command waits on.
    QList<QPointer<QMessageBox>> commandBoxes_;
    QPointer<StationDialog> stationDialog_;
    WindowMenu* menu_ = nullptr;
    // The control that had the focus when a command disabled it, and where Qt moved the focus.
    QPointer<QWidget> parkedFocus_;
    QPointer<QWidget> movedFocus_;
    bool askingToClose_ = false;
    bool closingOnSignal_ = false;
};

} // namespace korvane
