#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// The words of a date-version cell: cut at every run of blanks or control characters and at
// every comma; a part in double quotes is one word (a doubled quote inside stands for one).
// "12-07-2023_00-00-00 V. 05" gives "12-07-2023_00-00-00", "V.", "05".
QStringList splitDateVersionWords(const QString& text);

} // namespace korvane
