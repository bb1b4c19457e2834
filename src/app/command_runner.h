#pragma once

#include "app/thread_operator.h"
#include "commands/commands.h"
#include "reader/reader_link.h"
#include "reader/serial_port_link.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace korvane {

// The command thread: one QThread owning the serial line and the reader link. Reader commands
// run on it one at a time in the order they are posted, each on its own copy of the dashboard
// and tag; the window learns of their effects through the operator.
class CommandRunner : public QObject {
    Q_OBJECT
public:
    using Command = std::function<CommandResult(CommandContext&)>;

    CommandRunner(QObject* windowContext, Operator& window, CommandBoxes& boxes, TimedConsole& console,
                  QObject* parent = nullptr);
    ~CommandRunner() override;

    // How a write command writes: the window's check boxes.
    struct WriteChoices {
        bool verifyAfterWrite = false;
        bool onlyChanged = false;
        // Runs without the operator (the station): no box, no question, the window's grid
        // untouched. Otherwise a write asks before it erases what the tag holds.
        bool unattended = false;
        // Show the changes before writing them (Write Section and Write ALL Sections).
        bool confirmChanges = false;
    };

    // Posts command; dashboard and tag are copied now, when the command is handed over.
    // False when the runner is closing and takes no more commands.
    bool run(Command command, const Dashboard& dashboard, const TagIdentity& tag, WriteChoices choices);
    bool busy() const { return pending_ > 0; }
    // Asks the running command to stop between steps; it shows no further box.
    void cancel();
    // Begins the end: the running command is cancelled and its boxes are no longer shown.
    void beginShutdown();
    // Ends the thread cleanly: the running command is cancelled, its boxes are no longer shown,
    // later commands are dropped and the port is closed. Returns once the thread has ended.
    void shutdown();

signals:
    void busyChanged(bool busy);
    // knowledge: what the command left the dashboard knowing of its tag.
    void commandFinished(bool portOpen, const TagIdentity& tag, const TagKnowledge& knowledge,
                         const CommandResult& result);

private:
    void execute(const Command& command, Dashboard dashboard, TagIdentity tag, WriteChoices choices);
    CommandResult runShowingFailures(const Command& command, CommandContext& context);
    void reportFinished(bool portOpen, const TagIdentity& tag, const TagKnowledge& knowledge, const CommandResult& result);
    void closePortAndQuit();

    QObject* windowContext_;
    std::atomic<bool> closing_{false};
    std::atomic<bool> cancelRequested_{false};
    SerialPortLink serial_;
    ThreadOperator operator_;
    ReaderLink link_;
    QThread thread_;
    QObject* worker_;
    int pending_ = 0;
    bool quitPosted_ = false;
};

} // namespace korvane
