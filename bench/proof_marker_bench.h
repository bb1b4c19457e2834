#pragma once

#include <QString>
#include <QTextStream>
#include <vector>

namespace korvane::bench {

// A command with the link's proof markers and without them, on one reader: medians.
struct ProofMarkerRow {
    QString command;
    QString profile;
    int interval = 0;
    double withWallMs = 0;
    double withoutWallMs = 0;
    int markers = 0; // proof markers in one run
    double costPercent() const { return 100.0 * (withWallMs - withoutWallMs) / withoutWallMs; }
};

// Read ALL Sections and Write ALL Sections after Read ALL, each run with and without proof
// markers, alternately. Throws BenchFailure.
std::vector<ProofMarkerRow> benchProofMarkers(const QString& profileName, int runs);

// Prints the rows; false when the proof markers cost 5 % or more of a command.
bool printProofMarkerTable(QTextStream& out, const std::vector<ProofMarkerRow>& rows);

} // namespace korvane::bench
