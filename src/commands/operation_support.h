#pragma once

#include "commands/commands.h"

#include <QString>
#include <exception>
#include <functional>

namespace korvane {

// The operator has asked a running command to stop (the stop button): thrown between two rows
// to leave the command at once. A question the operator answers with Cancel is not thrown: it
// sets the result's outcome to Cancelled.
struct CommandCancelled : std::exception {
    const char* what() const noexcept override { return "the operator stopped the command"; }
};

// Changes one cell of the dashboard and tells the operator.
void setCell(CommandContext& ctx, int section, int row, int column, const QString& text);
// Marks where one row's value came from, in the dashboard and for the operator.
void setOrigin(CommandContext& ctx, int section, int row, ValueOrigin origin);
// Makes another tab the active page, in the dashboard and for the operator.
void activateSection(CommandContext& ctx, int section);

// Between two rows or entries: throws CommandCancelled when the operator asked to stop and
// PortError when the port has gone, so that a long command ends at once.
void checkpoint(CommandContext& ctx);

// An error box with the port error in the tool's own words and "PORT ERROR" in panel 3.
void reportPortError(Operator& op, const PortError& error);
// The reader answered no sync marker: one box, "the reader does not answer: ..." with what the
// command left undone, and the outcome in status panel 3.
void reportReaderSilence(CommandContext& ctx, const ReaderSilence& silence);

// The reader sent an answer nobody asked for: the values this command read from proof epoch
// untrustedFrom on are dropped to "not read" (cells emptied and marked failed), those written
// and acknowledged in them may be incomplete; one box with
// the text, and the outcome in status panel 3.
void dropUntrustedValues(CommandContext& ctx, std::uint64_t untrustedFrom);
void reportUnclaimedAnswer(CommandContext& ctx, const UnclaimedAnswer& unclaimed);

// Starts the command's result afresh, runs body between the open and close bracket frames and
// sets the result's outcome: when it was cancelled (stopped, or the body set the outcome to
// Cancelled), "CANCELLED" in panel 3 and the close bracket sent; when the port failed, the
// error box and nothing more sent; when the reader sent an answer nobody asked for, the values
// read since the last proof dropped.
void runBracketed(CommandContext& ctx, const std::function<void()>& body);

class ProgressTracker;
// Ends a command that ran to its end: doneText in panel 3 and progress 100 when every value
// succeeded, else the first line of the failure summary. Returns the command's result.
CommandResult finishCommand(CommandContext& ctx, const QString& doneText, ProgressTracker& progress);

// Progress bar position: commands set 0 and 100, sections advance by their step up to 100.
class ProgressTracker {
public:
    explicit ProgressTracker(Operator& op) : op_(op) {}
    void set(int position);
    void advance(int step);

private:
    Operator& op_;
    int position_ = 0;
};

// Progress step per row of a section: 100 / members rounded (8, 11, 17), 2 for the part list.
int sectionProgressStep(int section);

} // namespace korvane
