#pragma once

#include "operations/block_transfer.h"
#include "operations/commands.h"

namespace korvane {

// Reads back every chunk and reset counter of the journal and compares it with what was
// sent; one console line per parameter or entry that differs. The number of those.
int verifyWrites(CommandContext& ctx, const WriteJournal& journal);
// "VERIFY OK" or "VERIFY FAILED: n differences" in panel 3.
void reportVerification(Operator& op, int differences);

} // namespace korvane
