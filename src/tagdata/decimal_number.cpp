/*
 * Parses, rounds, compares and formats decimal numbers exactly, as a digit string and a power of
 * ten rather than a double. Parsing reads a sign, a mantissa with the locale separator and an
 * exponent, and normalize then strips the zeros. splitScaled shifts a value by some decimals into
 * an int64 integer part plus the dropped digits, and roundScaled and compareScaled judge that
 * pair. The separator comes from the default QLocale on each call.
 */
#include "tagdata/decimal_number.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>

namespace korvane {

namespace {

constexpr int kMaxDigits = 18;
// Exponents beyond this are far outside any value a cell can hold; saturating keeps int safe.
constexpr int kExponentLimit = 100000;

std::int64_t powerOfTen(qsizetype exponent)
{
    std::int64_t value = 1;
    for (qsizetype i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads a run of digits from text at pos into digits; returns how many were read.
int takeDigits(const QString& text, qsizetype& pos, QString& digits)
{
    const qsizetype start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        digits.append(text[pos++]);
    return int(pos - start);
}

bool takeSign(const QString& text, qsizetype& pos)
{
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-')))
        return text[pos++] == QLatin1Char('-');
    return false;
}

// [eE][+-]?digits, saturated to +-kExponentLimit.
std::optional<int> takeExponent(const QString& text, qsizetype& pos)
{
    if (pos >= text.size() || (text[pos] != QLatin1Char('e') && text[pos] != QLatin1Char('E')))
        return 0;
    ++pos;
    const bool negative = takeSign(text, pos);
    QString digits;
    if (takeDigits(text, pos, digits) == 0)
        return std::nullopt;
    int value = 0;
    for (QChar c : digits)
        value = std::min(kExponentLimit, value * 10 + (c.unicode() - '0'));
    return negative ? -value : value;
}

void normalize(DecimalNumber& number)
{
    qsizetype lead = 0;
    while (lead < number.digits.size() && number.digits[lead] == QLatin1Char('0'))
        ++lead;
    number.digits.remove(0, lead);
    // Trailing zeros move into the exponent: digits 1200 with exponent -1 become 12 with exponent
    // 1. An all-zero number ends with no digits and exponent 0 but keeps its sign flag.
    while (!number.digits.isEmpty() && number.digits.back() == QLatin1Char('0')) {
        number.digits.chop(1);
        ++number.exponent;
    }
    if (number.digits.isEmpty())
        number.exponent = 0;
}

std::int64_t digitsValue(QStringView digits)
{
    std::int64_t value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - '0');
    return value;
}

// value x 10^decimals split into its integer part (toward zero) and the dropped digits.
struct ScaledParts {
    std::optional<std::int64_t> whole; // empty when it has more than kMaxDigits digits
    QString dropped;                   // the digits after the point (first digit exact)
};

ScaledParts splitScaled(const DecimalNumber& value, int decimals)
{
    const qsizetype count = value.digits.size();
    // Shift is the power of ten left after scaling: 1.25 (digits 125, exponent -2) at 1 decimal
    // gives shift -1.
    const qsizetype shift = qsizetype(value.exponent) + decimals;
    if (shift >= 0) {
        // The digit count plus the shift is the length of the integer, so 12 x 10^17 has 19 digits
        // and is refused.
        if (count + shift > kMaxDigits)
            return {std::nullopt, {}};
        return {digitsValue(value.digits) * powerOfTen(shift), {}};
    }
    const qsizetype kept = count + shift;
    if (kept > kMaxDigits)
        return {std::nullopt, {}};
    // Below a tenth: what matters is only that it is above zero and below a half.
    if (kept < 0)
        return {0, QStringLiteral("01")};
    if (kept == 0)
        return {0, value.digits};
    // For 1.25 at 1 decimal, kept is 2, giving whole 12 and dropped 5.
    return {digitsValue(QStringView(value.digits).left(kept)), value.digits.mid(kept)};
}

bool hasNonZero(QStringView digits)
{
    for (QChar c : digits) {
        if (c != QLatin1Char('0'))
            return true;
    }
    return false;
}

// Rounds magnitude/10^drop half to even.
std::uint64_t roundDropDigits(std::uint64_t magnitude, int drop)
{
    // Example: 12345 dropping 2 digits gives 123; 12350 is an exact half with odd 123 and goes to
    // 124, while 12250 stays 122.
    const auto divisor = std::uint64_t(powerOfTen(drop));
    const std::uint64_t quotient = magnitude / divisor;
    const std::uint64_t remainder = magnitude % divisor;
    const std::uint64_t twice = remainder * 2;
    if (twice > divisor || (twice == divisor && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

} // namespace

QString localeDecimalPoint()
{
    return QLocale().decimalPoint();
}

std::optional<DecimalNumber> parseDecimalNumber(const QString& text)
{
    DecimalNumber number;
    qsizetype pos = 0;
    number.negative = takeSign(text, pos);
    int mantissaDigits = takeDigits(text, pos, number.digits);
    const QString point = localeDecimalPoint();
    if (!point.isEmpty() && QStringView(text).mid(pos).startsWith(point)) {
        pos += point.size();
        const int fraction = takeDigits(text, pos, number.digits);
        mantissaDigits += fraction;
        number.exponent = -fraction;
    }
    // At least one digit before or after the separator is required, so a lone sign or separator is
    // not a number.
    if (mantissaDigits == 0)
        return std::nullopt;
    const std::optional<int> exponent = takeExponent(text, pos);
    if (!exponent || pos != text.size())
        return std::nullopt;
    number.exponent += *exponent;
    normalize(number);
    return number;
}

QString withLocaleDecimalPoint(const QString& text)
{
    // Text already in the operator's form is left alone, so under a point locale '1.5' returns
    // before the loop.
    if (parseDecimalNumber(text))
        return text;
    // No number is ever written with grouping, so a lone point or comma is its decimal separator.
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        if (text.count(separator) != 1)
            continue;
        QString local = text;
        // Under a comma locale '1.5' becomes '1,5' and is kept only if it then parses; a text with
        // two points, such as '1.2.3', skips the point.
        local.replace(separator, localeDecimalPoint());
        if (parseDecimalNumber(local))
            return local;
    }
    return text;
}

QString withDecimalPoint(const QString& text)
{
    const QString point = localeDecimalPoint();
    if (point == QLatin1String(".") || !parseDecimalNumber(text) || !text.contains(point))
        return text;
    QString portable = text;
    return portable.replace(point, QStringLiteral("."));
}

std::optional<int> writtenDecimals(const QString& text)
{
    if (!parseDecimalNumber(text))
        return std::nullopt;
    qsizetype pos = 0;
    takeSign(text, pos);
    QString digits;
    // Reads the raw text rather than the normalized digits so that trailing zeros count: '1.250'
    // gives 3, '1.25e1' gives 1, '125e-2' gives 2 and '1e3' gives 0.
    takeDigits(text, pos, digits);
    int fraction = 0;
    const QString point = localeDecimalPoint();
    if (QStringView(text).mid(pos).startsWith(point)) {
        pos += point.size();
        fraction = takeDigits(text, pos, digits);
    }
    return std::max(0, fraction - takeExponent(text, pos).value_or(0));
}

std::optional<std::int32_t> parseDecimalInteger(const QString& text)
{
    qsizetype pos = 0;
    const bool negative = takeSign(text, pos);
    QString digits;
    if (takeDigits(text, pos, digits) == 0 || pos != text.size())
        return std::nullopt;
    // Normalizing first means leading zeros cost no digits, so '007' is 7, and a long text such as
    // 1 followed by 19 zeros is refused by the 18-digit limit.
    DecimalNumber number{negative, digits, 0};
    normalize(number);
    const std::optional<std::int64_t> value = roundScaled(number, 0);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return std::nullopt;
    return std::int32_t(*value);
}

std::optional<std::int64_t> roundScaled(const DecimalNumber& value, int decimals)
{
    const ScaledParts parts = splitScaled(value, decimals);
    if (!parts.whole)
        return std::nullopt;
    std::int64_t whole = *parts.whole;
    if (!parts.dropped.isEmpty()) {
        const QChar first = parts.dropped[0];
        // Rounds half to even on the dropped digits: 12 with 5 dropped stays 12, 13 with 5 becomes
        // 14, and 12 with 51 becomes 13.
        const bool above = first > QLatin1Char('5')
            || (first == QLatin1Char('5') && hasNonZero(QStringView(parts.dropped).mid(1)));
        const bool half = first == QLatin1Char('5') && !above;
        if (above || (half && whole % 2 == 1))
            ++whole;
    }
    return value.negative ? -whole : whole;
}

int compareScaled(const DecimalNumber& value, int decimals, std::int64_t bound)
{
    const ScaledParts parts = splitScaled(value, decimals);
    // A magnitude beyond 18 digits is placed by its sign alone.
    if (!parts.whole)
        return value.negative ? -1 : 1;
    const std::int64_t base = value.negative ? -*parts.whole : *parts.whole;
    // A fraction lies strictly between base and its neighbour away from zero.
    if (!hasNonZero(parts.dropped))
        return base < bound ? -1 : (base > bound ? 1 : 0);
    if (value.negative)
        return base > bound ? 1 : -1;
    return base >= bound ? 1 : -1;
}

double toDouble(const DecimalNumber& value)
{
    if (value.digits.isEmpty())
        return value.negative ? -0.0 : 0.0;
    // No decimal point in this form, so the C library's locale does not matter.
    const QByteArray text = (value.negative ? QByteArray("-") : QByteArray())
        + value.digits.toLatin1() + 'e' + QByteArray::number(value.exponent);
    return std::strtod(text.constData(), nullptr);
}

QString formatScaledInteger(std::int64_t stored, int scaleDecimals, int decimals)
{
    std::uint64_t magnitude = stored < 0 ? std::uint64_t(0) - std::uint64_t(stored) : std::uint64_t(stored);
    int shown = scaleDecimals;
    if (decimals < scaleDecimals) {
        magnitude = roundDropDigits(magnitude, scaleDecimals - decimals);
        shown = decimals;
    }
    QString digits = QString::number(magnitude);
    if (digits.size() <= shown)
        digits = QString(shown + 1 - digits.size(), QLatin1Char('0')) + digits;
    QString text = digits.left(digits.size() - shown);
    const QString fraction = digits.right(shown) + QString(decimals - shown, QLatin1Char('0'));
    if (!fraction.isEmpty())
        text += localeDecimalPoint() + fraction;
    // No minus once rounding reaches zero, so -4 with 3 scale decimals shown with 2 decimals is
    // 0.00, not -0.00.
    return (stored < 0 && magnitude != 0 ? QStringLiteral("-") : QString()) + text;
}

} // namespace korvane
