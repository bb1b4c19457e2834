#pragma once

#include "commands/commands.h"
#include "tagdata/catalogue.h"

#include <optional>

namespace korvane {

// The tag in the reader's field: one presence request, tried again when the answer was lost
// or spoilt (not when the reader said that no tag is there). Nothing when none answered. It
// shows no box: the command that asks says what a missing tag means for it. Throws PortError.
std::optional<PresenceData> presentTag(ReaderLink& link);

// At the start of a read: the values about to be read are the present tag's; what another
// tag held is forgotten. When no tag answers, the values belong to no tag.
void learnValuesTag(CommandContext& ctx);

// A read took these bytes (hex) from the dashboard's tag for a parameter or part-list entry.
void noteParameterRead(CommandContext& ctx, ParameterIndex index, const QString& hex);
void noteEntryRead(CommandContext& ctx, int entry, const QString& hex);

} // namespace korvane
