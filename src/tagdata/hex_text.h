#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace korvane {

// Value of one hex digit (upper or lower case), -1 for any other character.
int hexDigitValue(QChar c);
// 1..16 hex digits as a number; empty for anything else (no sign, prefix or blanks).
std::optional<std::uint64_t> parseHexDigits(QStringView digits);
// Two upper-case hex digits of a byte.
QString byteToHex(unsigned byte);

} // namespace korvane
