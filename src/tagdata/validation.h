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

// The text the tag holds of a scaled number written with more decimals than its parameter keeps
// (DiX keeps one: "1.25" is stored as "1.2", "1.20" as "1.2"); empty for every other text. The
// window stores such a number rounded; a file, the command line or a values file brings it in
// only when rounding was asked for.
QString roundedNumberText(ParameterIndex index, const QString& text);
// Why such a number is not taken as it stands ("1.25 has 2 decimals, DiX keeps 1: it would be
// stored as 1.2"); empty for every other text.
QString excessDecimalsProblem(ParameterIndex index, const QString& text);
// The line names such a number (it holds excessDecimalsProblem's words).
bool namesExcessDecimals(const QString& line);

// The text a text value's bytes hold when it has characters above U+00FF: each keeps its low
// byte ("Škoda" is stored as "`koda"). Empty when every character is stored as it stands.
QString lossyTextStoredAs(const QString& text);

} // namespace korvane
