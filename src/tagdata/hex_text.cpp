/*
 * Converts between hex digit text and numbers, reading either case and writing upper case.
 */
#include "tagdata/hex_text.h"

namespace korvane {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

std::optional<std::uint64_t> parseHexDigits(QStringView digits)
{
    // Taking at most 16 digits means the 64-bit value cannot overflow.
    if (digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + unsigned(digit);
    }
    return value;
}

QString byteToHex(unsigned byte)
{
    // Only the low 8 bits are shown, so 0x1AB gives AB.
    return QStringLiteral("%1").arg(byte & 0xFFU, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace korvane
