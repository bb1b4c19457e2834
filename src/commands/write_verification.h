#pragma once

#include "commands/block_transfer.h"
#include "commands/commands.h"

namespace korvane {

// Reads back every chunk and reset counter of the journal and compares it with what was
// sent; one console line per parameter or entry that differs, each named in the result.
void verifyWrites(CommandContext& ctx, const WriteJournal& journal);

} // namespace korvane
