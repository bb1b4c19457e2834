#pragma once

#include "commands/block_transfer.h"
#include "commands/commands.h"

namespace korvane {

class ProgressTracker;

// Panel 3 after a write that was written and acknowledged everywhere.
inline const QString kWriteDone = QStringLiteral("DONE: a reading is recommended to check data consistency");

// Closes a write command: names what may be incomplete, then the outcome in panel 3 ("VERIFY
// OK" when verified without a difference). Returns the command's result.
CommandResult finishWriteCommand(CommandContext& ctx, ProgressTracker& progress);

// The texts of a part-list write differ between Write Section and Write Parameter.
enum class PartEntryForm { Section, SingleEntry };

// Writes every row of the section's grid; counters only after the operator's confirmation.
void writeSection(CommandContext& ctx, int section, ProgressTracker& progress, WriteJournal& journal);
void writeParameterValue(CommandContext& ctx, ParameterIndex index, const QString& text, WriteJournal& journal);
void writePartEntry(CommandContext& ctx, int entry, PartEntryForm form, WriteJournal& journal);
void deletePartEntry(CommandContext& ctx, int entry, WriteJournal& journal);
// The bytes, as hex, that a write of the row sends; nothing for a counter (it is only reset)
// and for a text that cannot be written.
std::optional<QString> rowWriteHex(const Dashboard& dashboard, int section, int row);

// OK/Cancel for resetting the counter index, named in the question; true only for OK.
bool confirmCounterReset(Operator& op, ParameterIndex index);

// Writes one data-grid row (a counter is reset after confirmation) or one part-list row (an
// entry without code and edition is deleted), as Write Parameter does.
void writeDashboardRow(CommandContext& ctx, int section, int row, WriteJournal& journal);

// Write Parameter over several rows within one pair of bracket frames (the batch tool).
struct DashboardRow {
    int section = snMainData;
    int row = 1;
};
CommandResult writeRowsCommand(CommandContext& ctx, const QVector<DashboardRow>& rows);

} // namespace korvane
