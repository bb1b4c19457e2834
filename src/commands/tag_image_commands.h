#pragma once

#include "commands/commands.h"
#include "commands/tag_image.h"

namespace korvane {

// Reads the whole image of the tag in the field into image: its UID and type, every range the
// tool reads (blocks of up to 64 bytes) and both counters. Every value is recorded Read or
// ReadFailed; "DONE" only when all were read.
CommandResult dumpTagCommand(CommandContext& ctx, TagImage& image);

// Writes image's bytes back to the tag in the field with block writes of up to 64 bytes and
// reads every block back to verify it, as every write does: the UID guard against the image's
// UID, the backup of what it overwrites, the audit trail. Counters are not written: a counter
// can only be reset, so the console says what the image and the tag count.
CommandResult restoreTagCommand(CommandContext& ctx, const TagImage& image);

} // namespace korvane
