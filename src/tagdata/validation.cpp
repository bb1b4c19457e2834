/*
 * Decides whether a typed text may go into a parameter row. meetsRowRules applies the checks of
 * the row's kind from its definition and reports a message, and encodes then tries the real
 * encoding without a message. checkParameterText relaxes counters to any integer, and
 * parameterTextProblem turns the reports into one message. The remaining functions warn of
 * decimals the stored value drops and of characters above 0xFF that keep only their low byte.
 * Success reports an empty text to the optional sink.
 */
#include "tagdata/validation.h"

#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"
#include "tagdata/decimal_number.h"
#include "tagdata/number_format.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvane {

namespace {

constexpr char kWouldBeStored[] = ": it would be stored as ";

void report(const StatusSink& status, const QString& text)
{
    // A null sink turns every report into nothing, so the checks still run, only silently.
    if (status)
        status(text);
}

// Space, "-" ".." "9" (with "." and "/"), "A".."Z", backslash, "_", "a".."z".
bool isAllowedTextChar(char32_t c)
{
    return c == 32 || (c >= 45 && c <= 57) || (c >= 65 && c <= 90) || c == 92 || c == 95 || (c >= 97 && c <= 122);
}

bool validateText(ParameterIndex index, const ParameterDef& def, const QString& text, const StatusSink& status)
{
    const qsizetype length = text.size();
    // Lengths count UTF-16 units, and both bounds are inclusive.
    if (length > def.maximum || length < def.minimum) {
        report(status, QStringLiteral("Text length exceeds allowed limit (detected: %1, min: %2, max: %3)")
                           .arg(length).arg(def.minimum).arg(def.maximum));
        return false;
    }
    if (index == piEDT) {
        // The edition check replaces the character check, and editionNumberOf finds nothing for an
        // empty text, so an empty edition that passes the length check is refused.
        const bool ok = editionNumberOf(text).has_value();
        report(status, ok ? QString() : QStringLiteral("Invalid input: edition valid range from A to BJ (inserted: %1)").arg(text));
        return ok;
    }
    // Checked as UCS-4 so that a character outside the BMP is named whole in the message rather
    // than as half a surrogate pair.
    for (char32_t c : text.toUcs4()) {
        if (!isAllowedTextChar(c)) {
            report(status, QStringLiteral("Format error: invalid char %1").arg(QString::fromUcs4(&c, 1)));
            return false;
        }
    }
    // An empty text leaves the panel as it was.
    if (!text.isEmpty())
        report(status, QString());
    return true;
}

bool validateInteger(const ParameterDef& def, const QString& text, const StatusSink& status)
{
    const std::optional<std::int32_t> value = parseDecimalInteger(text);
    if (!value) {
        report(status, QStringLiteral("Conversion error: input must be an unsigned integer number "
                                      "('%1' is not a valid integer value)").arg(text));
        return false;
    }
    // The parser accepts a sign, so '-1' against minimum 0 fails here as out of range rather than
    // as a conversion error.
    if (*value < def.minimum || *value > def.maximum) {
        report(status, QStringLiteral("Value out of range (inserted: %1, range: [%2,%3])")
                           .arg(*value).arg(def.minimum).arg(def.maximum));
        return false;
    }
    report(status, QString());
    return true;
}

// Compared exactly in decimal, so that both bounds are included as shown.
bool outsideScaledRange(const ParameterDef& def, const DecimalNumber& value)
{
    if (const std::optional<int> decimals = scaleDecimals(def.scale))
        return compareScaled(value, *decimals, def.minimum) < 0 || compareScaled(value, *decimals, def.maximum) > 0;
    const double v = toDouble(value);
    // Any other scale falls back to comparing doubles.
    return v < def.minimum * def.scale || v > def.maximum * def.scale;
}

bool validateScaled(ParameterIndex index, const ParameterDef& def, const QString& text, const StatusSink& status)
{
    const std::optional<DecimalNumber> value = parseDecimalNumber(text);
    // The infinity check refuses numbers beyond the double range, such as 1e400 or one with a
    // saturated exponent.
    if (!value || std::isinf(toDouble(*value))) {
        report(status, QStringLiteral("Conversion error: input must be an number "
                                      "('%1' is not a valid floating point value)").arg(text));
        return false;
    }
    if (outsideScaledRange(def, *value)) {
        report(status, QStringLiteral("Value out of range (inserted: %1, range: [%2,%3])")
                           .arg(formatNumber(toDouble(*value), def.displayFormat),
                                formatStoredValue(index, def.minimum), formatStoredValue(index, def.maximum)));
        return false;
    }
    report(status, QString());
    return true;
}

// "DD-MM-YYYY_00-00-00 V. xx": the numbers must parse; a wrong shape is refused silently.
bool validateDateVersion(const QString& text, const StatusSink& status)
{
    struct Field { int start; int length; };
    constexpr Field fields[] = {{0, 2}, {3, 2}, {6, 4}, {11, 2}, {14, 2}, {17, 2}, {23, 2}};
    std::int32_t numbers[std::size(fields)] = {};
    // Every numeric field must parse before the shape is looked at, so a non-number in a field is
    // reported while a wrong separator is refused silently.
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const QString part = text.mid(fields[i].start, fields[i].length);
        const std::optional<std::int32_t> number = parseDecimalInteger(part);
        if (!number) {
            report(status, QStringLiteral("Conversion error: input must be a valid integer number "
                                          "('%1' is not a valid integer value)").arg(part));
            return false;
        }
        numbers[i] = *number;
    }
    // Positions given to at are 1-based, so at(3, '-') tests the character after the day.
    const auto at = [&text](int position, char c) { return text[position - 1] == QLatin1Char(c); };
    // The length test comes first and && stops there, so at never indexes past a shorter text. The
    // three 00 fields must be zero, and the other numbers are not range-checked here.
    return text.size() == 25 && at(3, '-') && at(6, '-') && at(11, '_') && at(14, '-') && at(17, '-')
        && at(20, ' ') && at(22, '.') && at(23, ' ') && numbers[3] == 0 && numbers[4] == 0 && numbers[5] == 0;
}

bool meetsRowRules(ParameterIndex index, const ParameterDef& def, const QString& text, const StatusSink& status)
{
    switch (def.kind) {
    case pkText:
        return validateText(index, def, text, status);
    case pkUnsigned:
        // A read shows quantity 0 as an empty cell; composing the entry writes it as 0.
        if (index == piQNT && text.isEmpty()) {
            report(status, QString());
            return true;
        }
        return validateInteger(def, text, status);
    case pkCounter:
        return validateInteger(def, text, status);
    case pkScaled:
        return validateScaled(index, def, text, status);
    case pkDateVersion:
        return validateDateVersion(text, status);
    }
    // A kind outside the enum is refused.
    return false;
}

// A part entry that differs from a plain one only in the given field.
PartEntry entryWithField(ParameterIndex index, const QString& text)
{
    // Code X, an empty quantity and edition A pack without error, so only the field under test,
    // such as a quantity of 2000, can make composePartEntry throw.
    PartEntry entry{QStringLiteral("X"), QString(), QStringLiteral("A")};
    (index == piCODE ? entry.code : index == piQNT ? entry.quantity : entry.edition) = text;
    return entry;
}

// Whatever passes is what the write can encode: the row's own encoding, or for a part-list
// field the packing of a whole entry. A refusal here is silent, as for a date-version of the
// wrong shape (a sign among its digits, for one). Counters are never encoded, only reset.
bool encodes(ParameterIndex index, const ParameterDef& def, const QString& text)
{
    try {
        if (index == piCODE || index == piQNT || index == piEDT)
            composePartEntry(entryWithField(index, text));
        else if (def.kind != pkCounter)
            encodeParameterText(index, text);
        return true;
    } catch (const ConversionError&) {
        return false;
    }
}

} // namespace

bool validateParameterText(ParameterIndex index, const QString& text, const StatusSink& status)
{
    if (index < 0 || index >= kParameterCount)
        return false;
    const ParameterDef& def = parameterDef(index);
    // The row rules run first so that their message reaches the sink; the encoding check adds
    // none.
    return meetsRowRules(index, def, text, status) && encodes(index, def, text);
}

bool checkParameterText(ParameterIndex index, const QString& text, const StatusSink& status)
{
    if (index < 0 || index >= kParameterCount || parameterDef(index).kind != pkCounter)
        return validateParameterText(index, text, status);
    // Counters accept an empty text or any 32-bit integer, whatever the definition's range.
    if (text.isEmpty() || parseDecimalInteger(text))
        return true;
    report(status, QStringLiteral("Conversion error: input must be an integer number "
                                  "('%1' is not a valid integer value)").arg(text));
    return false;
}

QString parameterTextProblem(ParameterIndex index, const QString& text)
{
    QString message;
    const bool valid = checkParameterText(index, text, [&](const QString& status) {
        if (!status.isEmpty())
            message = status;
    });
    if (valid)
        return {};
    return message.isEmpty() ? QStringLiteral("invalid value '%1'").arg(text) : message;
}

QString roundedNumberText(ParameterIndex index, const QString& text)
{
    if (index < 0 || index >= kParameterCount || parameterDef(index).kind != pkScaled)
        return {};
    const std::optional<int> written = writtenDecimals(text);
    const std::optional<int> kept = formatDecimals(parameterDef(index).displayFormat);
    // Empty unless the row is scaled, its format is %.Nf and the text is written with more than N
    // decimals, for example 1.255 under %.2f.
    if (!written || !kept || *written <= *kept)
        return {};
    try {
        return formatStoredValue(index, storedIntegerOf(index, text));
    } catch (const ConversionError&) {
        return {};
    }
}

QString excessDecimalsProblem(ParameterIndex index, const QString& text)
{
    const QString stored = roundedNumberText(index, text);
    if (stored.isEmpty())
        return {};
    // Both dereferences hold because a non-empty rounded text means both counts exist. The marker
    // phrase lets namesExcessDecimals recognise lines built here.
    return QStringLiteral("%1 has %2 decimals, %3 keeps %4%5%6")
        .arg(text, QString::number(*writtenDecimals(text)), QLatin1String(parameterDef(index).code),
             QString::number(*formatDecimals(parameterDef(index).displayFormat)), QLatin1String(kWouldBeStored), stored);
}

bool namesExcessDecimals(const QString& line)
{
    return line.contains(QLatin1String(kWouldBeStored));
}

QString lossyTextStoredAs(const QString& text)
{
    const bool lossy = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
    if (!lossy)
        return {};
    QString stored;
    for (const QChar c : text)
        stored.append(QChar(char16_t(c.unicode() & 0xFF)));
    return stored;
}

} // namespace korvane
