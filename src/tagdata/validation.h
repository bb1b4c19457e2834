#pragma once

#include "tagdata/catalogue.h"

#include <QString>
#include <functional>

namespace korvane {

// Receives the texts the check puts into status panel 3 (an empty text empties the panel).
using StatusSink = std::function<void(const QString&)>;

// True when text is acceptable for the catalogue row. Reports through status as it goes;
// never throws.
bool validateParameterText(ParameterIndex index, const QString& text, const StatusSink& status);

} // namespace korvane
