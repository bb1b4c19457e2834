#pragma once

#include "tagdata/catalogue.h"

#include <QString>
#include <functional>

namespace korvane {

// Receives the texts the check puts into status panel 3 (an empty text empties the panel).
using StatusSink = std::function<void(const QString&)>;

// The check of a typed cell: true when text is acceptable for the catalogue row. Reports
// through status as it goes; never throws. Whatever it accepts, the write encodes.
bool validateParameterText(ParameterIndex index, const QString& text, const StatusSink& status);

// The one rule of what a dashboard file or the command line may bring in to be written,
// shared by the file check, the import and the write's own input: the cell check, except
// that a counter takes any 32-bit integer, or nothing (a write only ever resets a counter, and
// a tag's counter may have run past its range). Use it for each field of a part-list entry
// that is not unused (isUnusedPartEntry).
bool checkParameterText(ParameterIndex index, const QString& text, const StatusSink& status);
// What checkParameterText says when it refuses text: its own message, or a plain one where it
// has none (a date-version of the wrong shape). Empty when the text passes.
QString parameterTextProblem(ParameterIndex index, const QString& text);

} // namespace korvane
