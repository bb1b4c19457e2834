#pragma once

#include "bench/bench_session.h"

#include <QString>
#include <QTextStream>
#include <optional>
#include <vector>

namespace korvane::bench {

// The runs of one command with one profile, paced and with fixed waits.
struct CommandRuns {
    QString command;
    QString profile;
    std::vector<Sample> paced;
    std::vector<Sample> fixed;
};

// Medians of the runs and the ratios the goals are about.
struct TableRow {
    QString command;
    QString profile;
    double wallMs = 0;
    double floorMs = 0;
    double fixedMs = 0;
    double cpuMs = 0;
    // The baseline command's row with the same profile, when the command has one.
    std::optional<double> baselineWallMs = std::nullopt;
    std::optional<double> baselineFloorMs = std::nullopt;
    double bareFloorMs = 0;
    double unconfirmedFloorMs = 0;

    double wallPerFloor() const { return wallMs / floorMs; }
    double wallPerBaselineFloor() const { return wallMs / baselineFloorMs.value_or(0); }
    double fixedPerPaced() const { return fixedMs / wallMs; }
    double cpuPerWall() const { return cpuMs / wallMs; }
    // What the safety steps add to the least time of the command.
    double floorPerBareFloor() const { return floorMs / bareFloorMs; }
    // What the confirmations of the tag between a write's frames add to its least time.
    double floorPerUnconfirmedFloor() const { return floorMs / unconfirmedFloorMs; }
};

TableRow summarize(const CommandRuns& runs);
// Gives every row whose command has a baseline the wall and floor of the baseline's row.
void addBaselines(std::vector<TableRow>& rows);
// A Markdown table: command, profile, wall, floor, wall/floor, fixed-wait wall, fixed/paced,
// baseline wall, wall/baseline floor, CPU/wall.
void printTable(QTextStream& out, const std::vector<TableRow>& rows);
// The writes' safety steps: floor with them, floor without them, and the ratio.
void printSafetyCost(QTextStream& out, const std::vector<TableRow>& rows);
// One line per goal with its verdict; false when a goal is missed.
bool printGoals(QTextStream& out, const std::vector<TableRow>& rows);

double median(std::vector<double> values);

} // namespace korvane::bench
