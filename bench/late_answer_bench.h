#pragma once

#include <QString>
#include <QTextStream>
#include <vector>

namespace korvane::bench {

// Read ALL Sections in blocks with one answer held back, against a clean run of the same.
struct LateAnswerRow {
    QString profile;
    int lateMs = 0;
    double cleanWallMs = 0; // median
    double lateWallMs = 0;  // median
    double costMs() const { return lateWallMs - cleanWallMs; }
};

// Runs both on a reader of its own each time (so that only the one answer is late). Throws
// BenchFailure.
LateAnswerRow benchLateAnswer(const QString& profileName, int lateMs, int runs);

// Prints the rows; false when a late answer cost more than its lateness and one marker exchange.
bool printLateAnswerTable(QTextStream& out, const std::vector<LateAnswerRow>& rows);

} // namespace korvane::bench
