#pragma once

#include "cli/exit_codes.h"
#include "commands/command_result.h"

#include <QStringList>

namespace korvane::cli {

// The names of a section's values as commands record them: parameter codes, or D1 to D40.
QStringList sectionValueNames(int section, bool withCounters = true);

// A write the UID guard stopped (the tag in the field is not the one the values came from,
// and --any-tag was not given) ends the run with exit 3. Throws CliFailure.
void refuseOtherTag(const CommandResult& result, const QString& valuesUid);

// Names on stderr everything the command did not achieve: one line per line of its failure
// summary, then one per value that may be incomplete on the tag. exitOk only when the result
// succeeded, exitReaderError otherwise.
int reportResult(const CommandResult& result);

} // namespace korvane::cli
