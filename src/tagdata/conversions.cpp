/*
 * Converts each parameter between three forms: the hex text of its tag bytes, the bytes a write
 * sends, and the text a grid cell shows. decodeParameterHex and encodeParameterBytes look up the
 * catalogue row and hand it to the codec row of its kind, so text, numbers, date-versions and
 * counters each keep their own rules. Numbers pass through a stored integer: the cell value
 * divided by the row's scale, rounded, checked against the field's bytes and laid out least
 * significant byte first. The remaining helpers count bytes a cell cannot show and swap decimal
 * separators between files and the operator's locale.
 */
#include "tagdata/conversions.h"

#include "tagdata/conversion_error.h"
#include "tagdata/decimal_number.h"
#include "tagdata/hex_text.h"
#include "tagdata/number_format.h"

#include <QVector>
#include <algorithm>
#include <iterator>
#include <optional>

namespace korvane {

namespace {

// A scaled row whose maximum fits 16 signed bits is read as two's complement, so Gx to R3 read
// FFFF as -1. M, DiX and the J rows go up to 65535 and stay unsigned.
bool isSignedScaled(const ParameterDef& def)
{
    return def.kind == pkScaled && def.maximum <= 32767;
}

// The first `digits` characters of hex as a number, or a ConversionError.
std::uint64_t requireHexNumber(const QString& hex, int digits)
{
    const std::optional<std::uint64_t> value = parseHexDigits(QStringView(hex).left(digits));
    // The length check is needed because left() of a short text gives fewer digits, and those
    // could still parse.
    if (hex.size() < digits || !value)
        throw ConversionError(QStringLiteral("'%1' is not a valid hexadecimal number").arg(hex));
    return *value;
}

QString decodeNumber(ParameterIndex index, const ParameterDef& def, const QString& hex)
{
    // A counter is read from its first eight hex digits in the order they stand, with no byte
    // swap, as a signed 32-bit value.
    if (def.kind == pkCounter)
        return formatStoredValue(index, std::int32_t(std::uint32_t(requireHexNumber(hex, 8))));
    // Least significant byte first on the tag.
    const std::uint64_t raw = requireHexNumber(reverseBytePairs(hex, def.length), 2 * def.length);
    // Example: the bytes 9600 of M become 0096, which is 150, shown as 1.50.
    if (isSignedScaled(def))
        return formatStoredValue(index, std::int16_t(std::uint16_t(raw)));
    return formatStoredValue(index, std::int32_t(std::uint32_t(raw)));
}

// "DD-MM-YYYY_00-00-00 V. xx" from the bytes YYYY MM DD xx, digits taken as they stand.
QString decodeDateVersion(ParameterIndex, const ParameterDef&, const QString& hex)
{
    // Each pair is copied as a digit pair, not converted, so a byte 15 shows as 15.
    return QStringLiteral("%1-%2-%3_00-00-00 V. %4")
        .arg(hex.mid(6, 2), hex.mid(4, 2), hex.mid(0, 4), hex.mid(8, 2));
}

// The text's characters, each as its low eight bits, cut or filled with zeros to the row.
QByteArray encodeText(ParameterIndex, const ParameterDef& def, const QString& text)
{
    QByteArray bytes(def.length, '\0');
    for (int i = 0; i < def.length && i < text.size(); ++i)
        bytes[i] = char(text[i].unicode() & 0xFF);
    return bytes;
}

QString decodeText(ParameterIndex, const ParameterDef& def, const QString& hex)
{
    return hexToPrintableText(hex, def.length);
}

// The range of integers the row's bytes can hold.
bool fitsField(const ParameterDef& def, std::int64_t value)
{
    // The limit comes from the byte count, not from the row's minimum and maximum. A 2-byte
    // unsigned row takes 0 to 65535, and CT's 3 bytes take 0 to 16777215.
    if (isSignedScaled(def))
        return value >= INT16_MIN && value <= INT16_MAX;
    return value >= 0 && value < (std::int64_t(1) << (8 * def.length));
}

// The stored integer, least significant byte first; a negative one in two's complement.
QByteArray encodeNumber(ParameterIndex index, const ParameterDef& def, const QString& text)
{
    // Example: Gx -0.1 gives -1, written FF FF; M 1.5 gives 150, written 96 00.
    const std::int64_t stored = storedIntegerOf(index, text);
    QByteArray bytes(def.length, '\0');
    for (int i = 0; i < def.length; ++i)
        bytes[i] = char((std::uint64_t(stored) >> (8 * i)) & 0xFF);
    return bytes;
}

// Characters 7..10, 4..5, 1..2 and 24..25 of the text, read as five hex bytes.
QByteArray encodeDateVersion(ParameterIndex, const ParameterDef&, const QString& text)
{
    // For "DD-MM-YYYY_00-00-00 V. xx" this picks year, month, day and version, so the bytes come
    // out as YYYY MM DD xx, the order decodeDateVersion reads. The size check refuses a text too
    // short to reach the version.
    const QString digits = text.mid(6, 4) + text.mid(3, 2) + text.mid(0, 2) + text.mid(23, 2);
    if (digits.size() != 10 || !parseHexDigits(digits))
        throw ConversionError(QStringLiteral("'%1' is not a valid date and version").arg(text));
    return QByteArray::fromHex(digits.toLatin1());
}

// A counter is only ever reset, by a command of its own: it has no bytes to write.
QByteArray refuseCounterBytes(ParameterIndex, const ParameterDef& def, const QString&)
{
    throw ConversionError(QStringLiteral("Parameter %1 is not written as bytes").arg(def.code));
}

// The codec: one row per kind, in the kind's order. The cell text a row's bytes show, and the
// bytes a cell text writes (exactly the row's length). A new kind is one more row here.
struct KindCodec {
    ParameterKind kind;
    QString (*decode)(ParameterIndex index, const ParameterDef& def, const QString& hex);
    QByteArray (*encode)(ParameterIndex index, const ParameterDef& def, const QString& text);
};

constexpr KindCodec kCodecs[] = {
    {pkText, decodeText, encodeText},
    {pkUnsigned, decodeNumber, encodeNumber},
    {pkScaled, decodeNumber, encodeNumber},
    {pkDateVersion, decodeDateVersion, encodeDateVersion},
    {pkCounter, decodeNumber, refuseCounterBytes},
};

constexpr bool codecRowsInKindOrder()
{
    for (int kind = 0; kind < kParameterKindCount; ++kind)
        if (kCodecs[kind].kind != kind)
            return false;
    return true;
}
// The assert lets codecOf index the table by kind directly; reordering either the kinds or the
// rows fails the build.
static_assert(std::size(kCodecs) == kParameterKindCount && codecRowsInKindOrder(),
              "the codec needs one row per parameter kind, in the kind's order");

const KindCodec& codecOf(const ParameterDef& def)
{
    // Guards against a kind value past the table before indexing it.
    if (def.kind >= kParameterKindCount)
        throw ConversionError(QStringLiteral("Parameter %1 has no conversion").arg(def.code));
    return kCodecs[def.kind];
}

} // namespace

std::int64_t storedIntegerOf(ParameterIndex index, const QString& text)
{
    const ParameterDef& def = parameterDef(index);
    const std::optional<DecimalNumber> number = parseDecimalNumber(text);
    if (!number)
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    // The scale must give a decimal count, for example 2 for 0.01, or the text cannot become a
    // stored integer.
    const std::optional<int> decimals = scaleDecimals(def.scale);
    if (!decimals)
        throw ConversionError(QStringLiteral("The scale of %1 is not a power of ten").arg(def.code));
    // Rounding is to nearest with halves to even: for M, 1.225 gives 122 and 1.235 gives 124.
    const std::optional<std::int64_t> stored = roundScaled(*number, *decimals);
    // The range checks refuse rather than wrap: M 655.36 gives 65536, which two bytes cannot hold.
    if (!stored || *stored < INT32_MIN || *stored > INT32_MAX || !fitsField(def, *stored))
        throw ConversionError(QStringLiteral("'%1' does not fit parameter %2").arg(text, def.code));
    return *stored;
}

bool storedWithoutRounding(ParameterIndex index, const QString& text)
{
    const std::int64_t stored = storedIntegerOf(index, text);
    // storedIntegerOf has already thrown for a text that does not parse or a scale with no decimal
    // count, so both dereferences see values it accepted. For M, 1.50 compares equal to 150, while
    // 1.505 does not.
    return compareScaled(*parseDecimalNumber(text), *scaleDecimals(parameterDef(index).scale), stored) == 0;
}

QString decodeParameterHex(ParameterIndex index, const QString& hex)
{
    const ParameterDef& def = parameterDef(index);
    return codecOf(def).decode(index, def, hex);
}

QByteArray encodeParameterBytes(ParameterIndex index, const QString& text)
{
    const ParameterDef& def = parameterDef(index);
    return codecOf(def).encode(index, def, text);
}

QString encodeParameterText(ParameterIndex index, const QString& text)
{
    // Example: M 1.5 gives "9600".
    return QString::fromLatin1(encodeParameterBytes(index, text).toHex().toUpper());
}

QString reverseBytePairs(const QString& hex, int byteCount)
{
    QString result;
    // A pair past the end of hex comes out empty, so a short input gives a shorter result, which
    // the caller's length check refuses.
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
        // Unprintable bytes, the zeros that fill a text among them, and malformed pairs are
        // dropped without a mark.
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
        // Counting stops at the first pair that is missing or not hex.
        if (!code)
            break;
        bytes.append(*code);
    }
    // Only trailing zeros count as padding; a zero between characters is counted. Example: 41 00
    // 42 00 drops the last byte and counts one unshown byte.
    while (!bytes.isEmpty() && bytes.last() == 0)
        bytes.removeLast();
    return int(std::count_if(bytes.cbegin(), bytes.cend(), [](std::uint64_t code) { return code < 32 || code > 126; }));
}

int unkeptPartEntryByteCount(const QString& hex)
{
    constexpr int kCodeBytes = 20;
    // Bytes 20 and 21 hold quantity and edition, which the cells carry, so only the code and bytes
    // 22 and 23 can be lost.
    constexpr int kSpareBytes[] = {22, 23};
    int count = unshownByteCount(hex, kCodeBytes);
    for (const int byte : kSpareBytes) {
        const std::optional<std::uint64_t> code = parseHexDigits(QStringView(hex).mid(2 * byte, 2));
        count += code && *code != 0 ? 1 : 0;
    }
    return count;
}

QString cellTextFromFile(ParameterIndex index, const QString& text)
{
    // An index outside the catalogue passes the text through instead of throwing from
    // parameterDef; only scaled rows have a decimal separator to change.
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
    // QString::number with 'f' always writes a point and no grouping, so swapping the point is all
    // the locale needs.
    return QString::number(value, 'f', *decimals).replace(QLatin1Char('.'), localeDecimalPoint());
}

QString formatStoredValue(ParameterIndex index, std::int64_t stored)
{
    const ParameterDef& def = parameterDef(index);
    const std::optional<int> decimals = formatDecimals(def.displayFormat);
    const std::optional<int> scale = scaleDecimals(def.scale);
    // Integer formatting keeps every digit exact. The double product is the fallback when either
    // format gives no decimal count.
    if (decimals && scale)
        return formatScaledInteger(stored, *scale, *decimals);
    return formatNumber(double(stored) * def.scale, def.displayFormat);
}

} // namespace korvane
