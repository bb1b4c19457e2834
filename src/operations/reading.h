#pragma once

#include "operations/commands.h"
#include "tagdata/catalogue.h"

namespace korvane {

// The section whose grid the active tab shows; every other page is the part list.
int resolveTargetGrid(const Dashboard& dashboard);

class ProgressTracker;

// Fills the grid of section from the tag (no bracket frames, no "DONE").
void readSection(CommandContext& ctx, int section, ProgressTracker& progress);
// The display text of the parameter as read now; empty when the conversion fails.
QString readParameterValue(CommandContext& ctx, ParameterIndex index);
// The 48 hex digits of entry n (1..40), or empty.
QString readPartEntryHex(CommandContext& ctx, int entry);

struct PartEntryValues {
    QString code;
    unsigned quantity = 0;
    QString edition;
};
// Entry n read with up to five retries; empty values when every attempt failed.
PartEntryValues readPartEntry(CommandContext& ctx, int entry);

} // namespace korvane
