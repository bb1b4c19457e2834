#pragma once

#include <QString>

namespace korvane {

// "1.1.0.5": the program's version as four numbers, set once in CMake (project VERSION).
QString fileVersionText();
// What --version prints: the program's name and its version ("korvane-rfid 1.1.0.5").
QString versionLine(const QString& program);

} // namespace korvane
