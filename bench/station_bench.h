#pragma once

#include "sim/simulator_settings.h"

#include <QString>
#include <QTextStream>
#include <vector>

namespace korvane::bench {

// The production station with one timing profile, wire-paced: medians of its runs.
struct StationRow {
    QString profile;
    // One tag written and verified, from the presence request that found it to its outcome.
    double tagMs = 0;
    // The least time of the same requests (reader, line, bracket pauses).
    double floorMs = 0;
    // The least polling that sees a tag leave: one poll interval and one presence request.
    double leaveMs = 0;
    // The station's CPU time over its wall time while it waits with no tag in the field.
    double waitCpuPercent = 0;

    double tagsPerMinute() const { return 60000.0 / (tagMs + leaveMs); }
    double floorTagsPerMinute() const { return 60000.0 / (floorMs + leaveMs); }
};

// Runs the station runs times on a tag of the demonstration data (overwritten with its own
// values) and waits as long with no tag. Throws BenchFailure.
StationRow benchStation(TimingProfile profile, const QString& profileName, int runs);

// The station's table and its goal (CPU while waiting at most 2 % of wall); false when missed.
bool printStationTable(QTextStream& out, const std::vector<StationRow>& rows);

} // namespace korvane::bench
