#include "tagdata/conversions.h"

#include "tagdata/conversion_error.h"
#include "tagdata/decimal_number.h"
#include "tagdata/hex_text.h"
#include "tagdata/number_format.h"

#include <QVector>
#include <algorithm>
#include <optional>

namespace korvane {

namespace {

bool isSignedScaled(const ParameterDef& def)
{
    return def.kind == pkScaled && def.maximum <= 32767;
}

// The first `digits` characters of hex as a number, or a ConversionError.
std::uint64_t requireHexNumber(const QString& hex, int digits)
{
    const std::optional<std::uint64_t> value = parseHexDigits(QStringView(hex).left(digits));
    if (hex.size() < digits || !value)
        throw ConversionError(QStringLiteral("'%1' is not a valid hexadecimal number").arg(hex));
    return *value;
}

QString decodeNumber(ParameterIndex index, const ParameterDef& def, const QString& hex)
{
    if (def.kind == pkCounter)
        return formatStoredValue(index, std::int32_t(std::uint32_t(requireHexNumber(hex, 8))));
    // Least significant byte first on the tag.
    const std::uint64_t raw = requireHexNumber(reverseBytePairs(hex, def.length), 2 * def.length);
    if (isSignedScaled(def))
        return formatStoredValue(index, std::int16_t(std::uint16_t(raw)));
    return formatStoredValue(index, std::int32_t(std::uint32_t(raw)));
}

// "DD-MM-YYYY_00-00-00 V. xx" from the bytes YYYY MM DD xx, digits taken as they stand.
QString decodeDateVersion(const QString& hex)
{
    return QStringLiteral("%1-%2-%3_00-00-00 V. %4")
        .arg(hex.mid(6, 2), hex.mid(4, 2), hex.mid(0, 4), hex.mid(8, 2));
}

QString encodeText(const ParameterDef& def, const QString& text)
{
    QString hex;
    for (int i = 0; i < def.length; ++i)
        hex += byteToHex(i < text.size() ? text[i].unicode() : 0U);
    return hex;
}

// The range of integers the row's bytes can hold.
bool fitsField(const ParameterDef& def, std::int64_t value)
{
    if (isSignedScaled(def))
        return value >= INT16_MIN && value <= INT16_MAX;
    return value >= 0 && value < (std::int64_t(1) << (8 * def.length));
}

QString encodeNumber(const ParameterDef& def, ParameterIndex index, const QString& text)
{
    const std::int64_t stored = storedIntegerOf(index, text);
    QString hex;
    for (int i = 0; i < def.length; ++i)
        hex += byteToHex(unsigned(std::uint64_t(stored) >> (8 * i)));
    return hex;
}

// Characters 7..10, 4..5, 1..2 and 24..25 of the text, read as five hex bytes.
QString encodeDateVersion(const QString& text)
{
    const QString digits = text.mid(6, 4) + text.mid(3, 2) + text.mid(0, 2) + text.mid(23, 2);
    if (digits.size() != 10 || !parseHexDigits(digits))
        throw ConversionError(QStringLiteral("'%1' is not a valid date and version").arg(text));
    return digits.toUpper();
}

} // namespace

std::int64_t storedIntegerOf(ParameterIndex index, const QString& text)
{
    const ParameterDef& def = parameterDef(index);
    const std::optional<DecimalNumber> number = parseDecimalNumber(text);
    if (!number)
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    const std::optional<int> decimals = scaleDecimals(def.scale);
    if (!decimals)
        throw ConversionError(QStringLiteral("The scale of %1 is not a power of ten").arg(def.code));
    const std::optional<std::int64_t> stored = roundScaled(*number, *decimals);
    if (!stored || *stored < INT32_MIN || *stored > INT32_MAX || !fitsField(def, *stored))
        throw ConversionError(QStringLiteral("'%1' does not fit parameter %2").arg(text, def.code));
    return *stored;
}

bool storedWithoutRounding(ParameterIndex index, const QString& text)
{
    const std::int64_t stored = storedIntegerOf(index, text);
    return compareScaled(*parseDecimalNumber(text), *scaleDecimals(parameterDef(index).scale), stored) == 0;
}

QString decodeParameterHex(ParameterIndex index, const QString& hex)
{
    const ParameterDef& def = parameterDef(index);
    switch (def.kind) {
    case pkText:
        return hexToPrintableText(hex, def.length);
    case pkUnsigned:
    case pkScaled:
    case pkCounter:
        return decodeNumber(index, def, hex);
    case pkDateVersion:
        return decodeDateVersion(hex);
    }
    throw ConversionError(QStringLiteral("Parameter %1 has no conversion").arg(def.code));
}

QString encodeParameterText(ParameterIndex index, const QString& text)
{
    const ParameterDef& def = parameterDef(index);
    switch (def.kind) {
    case pkText:
        return encodeText(def, text);
    case pkUnsigned:
    case pkScaled:
        return encodeNumber(def, index, text);
    case pkDateVersion:
        return encodeDateVersion(text);
    case pkCounter:
        break;
    }
    throw ConversionError(QStringLiteral("Parameter %1 is not written as bytes").arg(def.code));
}

QString reverseBytePairs(const QString& hex, int byteCount)
{
    QString result;
    for (int k = 0; k < byteCount; ++k)
        result.prepend(hex.mid(2 * k, 2));
    return result;
}

QString hexToPrintableText(const QString& hex, int byteCount)
{
    QString text;
    for (int k = 0; k < byteCount; ++k) {
        const QStringView pair = QStringView(hex).mid(2 * k, 2);
        const std::optional<std::uint64_t> code = pair.size() == 2 ? parseHexDigits(pair) : std::nullopt;
        if (code && *code >= 32 && *code <= 126)
            text += QChar(char16_t(*code));
    }
    return text;
}

int unshownByteCount(const QString& hex, int byteCount)
{
    QVector<std::uint64_t> bytes;
    for (int k = 0; k < byteCount; ++k) {
        const QStringView pair = QStringView(hex).mid(2 * k, 2);
        const std::optional<std::uint64_t> code = pair.size() == 2 ? parseHexDigits(pair) : std::nullopt;
        if (!code)
            break;
        bytes.append(*code);
    }
    while (!bytes.isEmpty() && bytes.last() == 0)
        bytes.removeLast();
    return int(std::count_if(bytes.cbegin(), bytes.cend(), [](std::uint64_t code) { return code < 32 || code > 126; }));
}

QString cellTextFromFile(ParameterIndex index, const QString& text)
{
    if (index < 0 || index >= kParameterCount || parameterDef(index).kind != pkScaled)
        return text;
    return withLocaleDecimalPoint(text);
}

QString cellTextWithPoint(ParameterIndex index, const QString& text)
{
    if (index < 0 || index >= kParameterCount || parameterDef(index).kind != pkScaled)
        return text;
    return withDecimalPoint(text);
}

QString formatNumber(double value, const char* displayFormat)
{
    const std::optional<int> decimals = formatDecimals(displayFormat);
    if (!decimals)
        throw ConversionError(QStringLiteral("'%1' is not a number format").arg(displayFormat));
    return QString::number(value, 'f', *decimals).replace(QLatin1Char('.'), localeDecimalPoint());
}

QString formatStoredValue(ParameterIndex index, std::int64_t stored)
{
    const ParameterDef& def = parameterDef(index);
    const std::optional<int> decimals = formatDecimals(def.displayFormat);
    const std::optional<int> scale = scaleDecimals(def.scale);
    if (decimals && scale)
        return formatScaledInteger(stored, *scale, *decimals);
    return formatNumber(double(stored) * def.scale, def.displayFormat);
}

} // namespace korvane
