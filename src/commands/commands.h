#pragma once

#include "commands/command_result.h"
#include "commands/operator.h"
#include "safety/audit_trail.h"
#include "reader/reader_link.h"
#include "tagdata/dashboard.h"

#include <QStringList>
#include <functional>

namespace korvane {

class FieldGuard;

// How Read Section and Read ALL Sections take their values from the tag.
enum class ReadMode {
    PerParameter, // one request per chunk of each parameter, one per part-list entry
    Blocks,       // the fewest block reads covering the values, each value then taken from them
};

// A value the running command read and showed, or wrote (section and row -1), with the link's
// proof epoch its answer was taken in: an answer nobody asked for makes the values of that
// epoch on untrusted.
struct TakenValue {
    QString name;
    int section = 0;
    int row = 0;
    std::uint64_t epoch = 0;
};

// What a reader command works on. The window hands a snapshot of its dashboard (taken when
// the command starts) and applies the changes it is told of through Operator::cellTextChanged.
struct CommandContext {
    ReaderLink& link;
    Operator& op;
    Dashboard& dashboard;
    TagIdentity& tag;
    // Read back what a write command wrote and report every difference.
    bool verifyAfterWrite = false;
    ReadMode readMode = ReadMode::PerParameter;
    // Write only the values that differ from what the tag in the field holds.
    bool onlyChanged = false;
    // A write reads what the tag holds of each value and records it with the new value in the
    // result's preview, then sends nothing (no backup, no audit record).
    bool dryRun = false;
    // Ask before a write replaces texts or part-list entries the tag holds by empty ones
    // (the window); otherwise they are erased and named in the result.
    bool askBeforeErasing = false;
    // With onlyChanged: before the first frame, show every value's old and new text and ask
    // (Question::ChangesToWrite); Cancel writes nothing.
    bool confirmChanges = false;
    // Set by a write before its first frame: the names of the values it may send.
    QStringList valuesToSend = {};
    // Set by a write: called before the first frame of each value it sends; false when the
    // value must not be sent (its intent could not be recorded).
    std::function<bool(const QString& name)> beforeValueFrames = {};
    // Set by a write: called after the last frame of each value it sent, its outcome recorded.
    std::function<void(const QString& name)> afterValueFrames = {};
    // A write goes only to the tag its values were read for: another tag in the field is
    // refused without a question (a station, which read the tag it writes).
    bool onlyValuesTag = false;
    // Set by a write while it sends frames: the tag every frame must go to.
    FieldGuard* fieldGuard = nullptr;
    // Called when a write's verification begins (the station tells what it does now).
    std::function<void()> beforeVerification = {};
    // What the running command has achieved so far; the command returns it.
    CommandResult result = {};
    // The values the running command read, in order.
    QVector<TakenValue> valuesTaken = {};
    // The reader and template its audit records name.
    AuditOrigin auditOrigin = {};
};

// Port connection (the ports themselves: serial_ports.h).
// CONNECT: open, "CONNECTED", console cleared, baud-rate set-up, CHECK TAG PRESENCE and the
// command panel enabled. Throws PortError when the port cannot be opened.
// keepConsole: the window's own reconnection after an unplugging keeps what the console says.
void connectReader(ReaderLink& link, Operator& op, const QString& portName, bool keepConsole = false);
// CONNECT, keeping the console, on a port where the reader's device was found again: true once the reader answered
// the connect steps and a sync marker; otherwise the port stays open for the caller to close.
// Throws PortError when the port cannot be opened.
bool reconnectReader(ReaderLink& link, Operator& op, const QString& portName);
// DISCONNECT: close, "DISCONNECTED", CHECK TAG PRESENCE, ENABLE EXPERT MODE and panel disabled.
void disconnectReader(ReaderLink& link, Operator& op);
void queryBaudRate(ReaderLink& link);
void switchBaudRate(ReaderLink& link);

// CHECK TAG PRESENCE: the result holds "UID", read when a tag was identified.
CommandResult identifyTag(CommandContext& ctx);

// The read commands; the target grid follows dashboard.activeSection.
CommandResult readParameterCommand(CommandContext& ctx);
CommandResult readSectionCommand(CommandContext& ctx);
CommandResult readAllSectionsCommand(CommandContext& ctx);

// The write commands. A row whose read failed and that was not edited since is skipped.
CommandResult writeParameterCommand(CommandContext& ctx);
CommandResult writeSectionCommand(CommandContext& ctx);
CommandResult writeAllSectionsCommand(CommandContext& ctx);

// The clear commands: the dashboard only, after the operator's confirmation.
void clearParameterContent(Dashboard& dashboard, Operator& op);
void clearSectionContent(Dashboard& dashboard, Operator& op);
void clearFullContent(Dashboard& dashboard, Operator& op);

} // namespace korvane
