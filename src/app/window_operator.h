#pragma once

#include "app/thread_operator.h"
#include "commands/operator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

class QLabel;
class QMessageBox;
class QProgressBar;
class QTabWidget;
class QWidget;

namespace korvane {

class DashboardModel;
class OutputPanel;

// The widgets that show what an operation tells the operator.
struct OperatorWidgets {
    // The window: the parent of every box.
    QWidget* window = nullptr;
    OutputPanel* output = nullptr;
    std::array<QLabel*, 4> panels{};
    QProgressBar* progress = nullptr;
    QTabWidget* gridHost = nullptr;
    std::array<DashboardModel*, kSectionCount> models{};
};

// The window as the operations' operator, on the window's thread: console lines go to the
// output panel (and the session log), status texts to the status bar's panels, cells to the
// grids' models, boxes and questions become message boxes over the window. A command on the
// command thread reaches it through ThreadOperator. Which controls the operations enable is
// the window's to apply: it is handed on to controlChanged.
class WindowOperator : public QObject, public Operator, public CommandBoxes, public TimedConsole {
    Q_OBJECT
public:
    using ControlChanged = std::function<void(Control control, bool enabled)>;

    WindowOperator(const OperatorWidgets& widgets, ControlChanged controlChanged, QObject* parent = nullptr);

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

    // A message with OK that leaves the window usable (a command's failure summary).
    void showModeless(MessageIcon icon, const QString& text);
    // Answers every box a command waits on with Cancel.
    void answerCommandBoxes();

private:
    QMessageBox* makeBox(MessageIcon icon, const QString& title, const QString& text, bool question);

    OperatorWidgets widgets_;
    ControlChanged controlChanged_;
    // The boxes a command waits on.
    QList<QPointer<QMessageBox>> commandBoxes_;
};

} // namespace korvane
