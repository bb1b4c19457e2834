#pragma once

#include <QString>

namespace korvane {

// "1.1.0.5": the program's version as four numbers.
QString fileVersionText();

} // namespace korvane
