#pragma once

#include "reader/operator.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTime>
#include <atomic>
#include <functional>

namespace korvane {

// A box a command asks for: a message with OK, or a question with OK and Cancel (Cancel the
// default).
struct CommandBox {
    MessageIcon icon = MessageIcon::Information;
    QString title;
    QString text;
    bool question = false;
};

// The window's side of a command's boxes. It opens the box without blocking its own thread,
// so that Cancel and closing stay usable, and calls answered exactly once: true only for OK.
class CommandBoxes {
public:
    virtual ~CommandBoxes() = default;
    virtual void openCommandBox(const CommandBox& box, std::function<void(bool ok)> answered) = 0;
};

// The window's console for what a command tells it, with the time the command told it: the
// line reaches the window a little later.
class TimedConsole {
public:
    virtual ~TimedConsole() = default;
    virtual void appendConsoleAt(const QTime& made, const QString& line) = 0;
    virtual void exchangeTimedAt(const QTime& made, qint64 elapsedMs, bool answered) = 0;
};

// The operator as seen from the command thread: every call runs on the window's thread.
// Console, status, progress, cells and tabs are queued; boxes and confirmations wait on the
// command thread until the operator answers. A message is shown once per command: repeats
// are counted and told in the console when the command ends. Once boxes are silenced (the
// command was cancelled or the window is closing) a message is dropped and a confirmation
// answered with Cancel, so the command ends.
class ThreadOperator : public Operator {
public:
    ThreadOperator(QObject* windowContext, Operator& window, CommandBoxes& boxes, TimedConsole& console,
                   const std::atomic<bool>& closing);

    // A new command: its boxes are shown again and counted afresh.
    void beginCommand();
    // The command has ended: one console line per message that was not shown again.
    void endCommand();
    // No further box of the running command is shown.
    void silenceBoxes() { silenced_ = true; }
    // A command that runs without the operator (the station): its messages go to the console
    // instead of boxes, its confirmations are answered with Cancel, and it leaves the window's
    // grid and tabs alone (it writes a dashboard of its own).
    void setUnattended(bool unattended) { unattended_ = unattended; }

    // What became of a box: shown or dropped, and answered with OK or not.
    struct Answer {
        bool shown = false;
        bool ok = false;
    };

    void appendConsole(const QString& line) override;
    void clearConsole() override;
    void exchangeTimed(qint64 elapsedMs, bool answered) override;
    void setStatusText(int panel, const QString& text) override;
    void setProgress(int position) override;
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    bool confirm(Question question, MessageIcon icon, const QString& title, const QString& text) override;
    void setControlEnabled(Control control, bool enabled) override;
    void setActiveSection(int section) override;
    void cellTextChanged(int section, int row, int column, const QString& text) override;
    void valueOriginChanged(int section, int row, ValueOrigin origin) override;
    void setViewerText(const QString& text) override;

private:
    template <typename F> void post(F&& call);
    bool boxesSilenced() const { return closing_ || silenced_; }
    // Opens box on the window's thread and waits for its answer.
    Answer ask(const CommandBox& box);

    QObject* context_;
    Operator& window_;
    CommandBoxes& boxes_;
    TimedConsole& console_;
    const std::atomic<bool>& closing_;
    std::atomic<bool> silenced_{false};
    std::atomic<bool> unattended_{false};
    // Messages shown by the running command, in order, and how often each came again.
    QStringList shownTexts_;
    QHash<QString, int> repeats_;
};

} // namespace korvane
