#pragma once

#include "commands/commands.h"
#include "commands/field_guard.h"
#include "tagdata/catalogue.h"

#include <optional>

namespace korvane {

// At the start of a read: the values about to be read are the present tag's; what another
// tag held is forgotten. When no tag answers, the values belong to no tag.
void learnValuesTag(CommandContext& ctx);

// A read took these bytes (hex) from the dashboard's tag for a parameter or part-list entry.
void noteParameterRead(CommandContext& ctx, ParameterIndex index, const QString& hex);
void noteEntryRead(CommandContext& ctx, int entry, const QString& hex);

} // namespace korvane
