#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace korvane {

// How long the simulated reader takes to work on the tag.
enum class TimingProfile { instant, fram, eeprom };

enum class FaultKind { silence, badCrc, late, split, garbage, tagLeaves, locked, repeat, storedNoTag };

// A fault on every Nth request (tag-leaves: the tag leaves after N requests; locked: a byte
// range of a bank that refuses every write; repeat: the answer goes out twice).
struct FaultRule {
    static constexpr int kDefaultLateMs = 500;

    FaultKind kind;
    int every;
    // Late: how long the reader holds the answer back; repeat: how long after the answer its
    // copy follows. In milliseconds.
    int delayMs = kDefaultLateMs;
    // Locked only: the refused bytes.
    int bank = 0;
    int offset = 0;
    int length = 0;
    bool operator==(const FaultRule&) const = default;
};

struct SimulatorSettings {
    TimingProfile profile = TimingProfile::instant;
    // Adds the time every request and answer byte takes on a 115200-baud line.
    bool wirePacing = false;
    // 19200: the reader hears nothing but the switch frame until it receives it.
    int startBaud = 115200;
    std::vector<FaultRule> faults;
};

// "instant", "fram", "eeprom".
std::optional<TimingProfile> parseTimingProfile(const QString& name);
// "KIND:N" with KIND silence|bad-crc|late|split|garbage|tag-leaves|repeat|stored-e301 and N >= 1; also
// "late:N:MS" with the hold-back MS >= 1, "repeat:N:MS" with the copy MS >= 0 after the answer
// (right after it when not given), and "locked:BANK:OFFSET:LEN" with LEN >= 1.
std::optional<FaultRule> parseFaultRule(const QString& text);

} // namespace korvane
