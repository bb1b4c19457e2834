#include "sim/simulator_settings.h"

#include <QStringList>
#include <utility>

namespace korvane {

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
    };
    const QStringList parts = text.split(':');
    if (parts.size() != 2)
        return std::nullopt;
    bool isNumber = false;
    const int every = parts[1].toInt(&isNumber);
    if (!isNumber || every < 1)
        return std::nullopt;
    for (const auto& [name, kind] : kinds) {
        if (parts[0] == name)
            return FaultRule{kind, every};
    }
    return std::nullopt;
}

} // namespace korvane
