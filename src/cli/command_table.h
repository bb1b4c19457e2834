#pragma once

#include "cli/command_line.h"

namespace korvane::cli {

// Every command of the tool, in the order the help lists them.
const std::vector<CommandSpec>& commandTable();
// The command of that name; null when there is none.
const CommandSpec* findCommand(const QString& name);

} // namespace korvane::cli
