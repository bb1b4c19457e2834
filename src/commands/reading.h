#pragma once

#include "commands/block_transfer.h"
#include "commands/commands.h"
#include "tagdata/catalogue.h"

#include <optional>

namespace korvane {

// The section whose grid the active tab shows; every other page is the part list.
int resolveTargetGrid(const Dashboard& dashboard);

class BlockReader;
class ProgressTracker;

// Fills the grid of section from the tag (no bracket frames, no "DONE"); with blocks, every
// value comes from the command's block reads (counters from their own requests).
void readSection(CommandContext& ctx, int section, ProgressTracker& progress, BlockReader* blocks = nullptr);
// Reads one parameter into its row of the section's grid: the value and a Read mark, or an
// empty, ReadFailed-marked cell. Recorded in the command's result.
void readParameterRow(CommandContext& ctx, int section, int row, ParameterIndex index,
                      BlockReader* blocks = nullptr);
// Reads part-list entry n (1..40), with up to five retries, into its row, as above.
void readPartListRow(CommandContext& ctx, int entry, BlockReader* blocks = nullptr);
// The byte ranges of the values of a section (counters have none); any section number
// beyond the data sections is the part list.
QVector<TagRange> sectionRanges(int section);

} // namespace korvane
