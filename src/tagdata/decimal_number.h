#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace korvane {

// A decimal number held exactly: sign, significant digits and a power of ten.
// Value = (negative ? -1 : 1) x digits x 10^exponent; digits is empty for zero.
struct DecimalNumber {
    bool negative = false;
    QString digits;
    int exponent = 0;
};

// The operator's decimal separator (QLocale of the system).
QString localeDecimalPoint();

// Optional sign, digits, optional locale decimal separator and digits, optional exponent;
// no blanks, no grouping. Empty when the text is not such a number.
std::optional<DecimalNumber> parseDecimalNumber(const QString& text);
// A number with a point or a comma as its decimal separator, as files made under any locale
// hold it, with the operator's separator instead; any other text unchanged.
QString withLocaleDecimalPoint(const QString& text);
// A number with the operator's decimal separator, with a point instead; any other text unchanged.
QString withDecimalPoint(const QString& text);

// How many decimals a number text is written with: the digits after its decimal separator,
// less its exponent (never below 0). Empty when the text is not a number (parseDecimalNumber).
std::optional<int> writtenDecimals(const QString& text);

// Optional sign and decimal digits, within 32-bit signed; no blanks.
std::optional<std::int32_t> parseDecimalInteger(const QString& text);

// value x 10^decimals rounded to the nearest integer, an exact half to the even neighbour;
// empty when the result has more than 18 digits.
std::optional<std::int64_t> roundScaled(const DecimalNumber& value, int decimals);
// Sign of value x 10^decimals - bound, computed exactly.
int compareScaled(const DecimalNumber& value, int decimals, std::int64_t bound);
// The nearest double; infinite beyond the double range.
double toDouble(const DecimalNumber& value);

// Exact text of stored x 10^-scaleDecimals with `decimals` decimals (halves to even when
// digits are dropped), with the locale's decimal separator.
QString formatScaledInteger(std::int64_t stored, int scaleDecimals, int decimals);

} // namespace korvane
