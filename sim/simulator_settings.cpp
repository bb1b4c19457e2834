/*
 * Parses the text forms of a timing profile and of one fault rule. parseFaultRule splits the text
 * on ':', hands "locked" to parseLockedRule, and looks up every other kind in a fixed table.
 * Unusable numbers become sentinels (0 or -1) through the helpers, and one range check at the end
 * rejects them.
 */
#include "sim/simulator_settings.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <utility>

namespace korvane {

namespace {

// A decimal number of at least 1, or 0.
int positiveNumber(const QString& text)
{
    // "0", "-3" and "x" all give 0, which callers treat as invalid.
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    return isNumber && value >= 1 ? value : 0;
}

// A decimal number of at least 0, or -1.
int delayOrNone(const QString& text)
{
    // -1 marks invalid input so that a valid zero delay stays distinct.
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    return isNumber && value >= 0 ? value : -1;
}

// "locked:BANK:OFFSET:LEN": bank and offset from 0, at least one byte.
std::optional<FaultRule> parseLockedRule(const QStringList& parts)
{
    if (parts.size() != 4)
        return std::nullopt;
    bool bankOk = false;
    bool offsetOk = false;
    const int bank = parts[1].toInt(&bankOk);
    const int offset = parts[2].toInt(&offsetOk);
    const int length = positiveNumber(parts[3]);
    // Bank 0 to 255, offset 0 to 65535; a length of 0 or non-numeric text has already become 0 and
    // fails.
    if (!bankOk || !offsetOk || bank < 0 || bank > 0xFF || offset < 0 || offset > 0xFFFF || length < 1)
        return std::nullopt;
    // every is set to 1; isLocked does not look at it.
    FaultRule rule{FaultKind::locked, 1};
    rule.bank = bank;
    rule.offset = offset;
    rule.length = length;
    return rule;
}

} // namespace

std::optional<TimingProfile> parseTimingProfile(const QString& name)
{
    if (name == "instant")
        return TimingProfile::instant;
    if (name == "fram")
        return TimingProfile::fram;
    if (name == "eeprom")
        return TimingProfile::eeprom;
    return std::nullopt;
}

std::optional<FaultRule> parseFaultRule(const QString& text)
{
    static const std::pair<const char*, FaultKind> kinds[] = {
        {"silence", FaultKind::silence}, {"bad-crc", FaultKind::badCrc}, {"late", FaultKind::late},
        {"split", FaultKind::split},     {"garbage", FaultKind::garbage}, {"tag-leaves", FaultKind::tagLeaves},
        {"stored-e301", FaultKind::storedNoTag},
        {"repeat", FaultKind::repeat},
    };
    const QStringList parts = text.split(':');
    // split always yields at least one element, so parts[0] exists even for empty text.
    if (parts[0] == QLatin1String("locked"))
        return parseLockedRule(parts);
    const auto kind =
        std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& entry) { return parts[0] == entry.first; });
    if (kind == std::end(kinds))
        return std::nullopt;
    const bool late = kind->second == FaultKind::late;
    const bool repeat = kind->second == FaultKind::repeat;
    // Only late and repeat accept a third field; "late:5" leaves delayMs at its FaultRule default.
    if (parts.size() != 2 && !((late || repeat) && parts.size() == 3))
        return std::nullopt;
    FaultRule rule{kind->second, positiveNumber(parts[1])};
    if (repeat)
        rule.delayMs = parts.size() == 3 ? delayOrNone(parts[2]) : 0;
    else if (parts.size() == 3)
        rule.delayMs = positiveNumber(parts[2]);
    // "silence:0" fails on every, "late:2:0" and "repeat:3:x" fail on delay, and "repeat:3" passes
    // with delay 0.
    if (rule.every < 1 || rule.delayMs < (repeat ? 0 : 1))
        return std::nullopt;
    return rule;
}

} // namespace korvane
