/*
 * Reduces each command's runs to a TableRow of medians, pairs rows with their baselines, and
 * prints the Markdown tables and one verdict line per goal. Goals live in constant tables matched
 * by command name and profile name, so a row without a matching goal counts as met. printGoals
 * evaluates every check on every row even after a miss, so all verdicts are printed. addBaselines
 * must run before printing, or the baseline cells show "-" and the baseline goal is missed.
 */
#include "bench/bench_table.h"

#include <algorithm>
#include <functional>

namespace korvane::bench {

namespace {

// Wall time may exceed the floor by at most 15%: a 200 ms floor allows up to 230 ms.
constexpr double kMaxWallPerFloor = 1.15;
// CPU time may be at most 5% of wall time: 400 ms of wall allows 20 ms of CPU.
constexpr double kMaxCpuPerWall = 0.05;

// The fixed-wait wall time must be at least minimum times the paced one: paced 50 ms with fixed
// 500 ms gives 10.0, which meets the instant goal.
struct RatioGoal {
    const char* profile;
    double minimum;
};
// Fixed waits against reader pacing for Read ALL Sections.
constexpr RatioGoal kFixedPerPacedGoals[] = {{"instant", 10.0}, {"fram", 4.0}};

// Serves two tables: in kBaselineGoals maximum is a ratio to the baseline floor, in kWallGoals it
// is milliseconds, checked with a strict less-than.
struct BaselineGoal {
    BenchCommand command;
    const char* profile;
    double maximum;
};
// Wall time against the floor of the baseline command.
constexpr BaselineGoal kBaselineGoals[] = {{BenchCommand::ReadAllInBlocks, "fram", 0.7}};
// Wall time of one command, in milliseconds.
constexpr BaselineGoal kWallGoals[] = {{BenchCommand::WriteOneChanged, "fram", 1000}};

// What a write's presence request, backup and audit trail may add to its least time: little
// right after a read of the same tag, more when it must read the tag first.
struct SafetyGoal {
    BenchCommand command;
    double maximum;
};
// The ratio is the floor over the floor without safety steps: a bare 400 ms and a full 620 ms give
// 1.55, inside 1.6 but not 1.05.
constexpr SafetyGoal kSafetyGoals[] = {{BenchCommand::WriteAllAfterRead, 1.05}, {BenchCommand::WriteAllUnread, 1.6}};

double medianOf(const std::vector<Sample>& samples, const std::function<double(const Sample&)>& field)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        values.push_back(field(sample));
    return median(values);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

bool printRowGoals(QTextStream& out, const TableRow& row)
{
    const QString name = QStringLiteral("%1 (%2)").arg(row.command, row.profile);
    const bool floorMet = row.wallPerFloor() <= kMaxWallPerFloor;
    const bool cpuMet = row.cpuPerWall() <= kMaxCpuPerWall;
    // Each single-value arg fills the lowest remaining placeholder and the two-string arg the next
    // two, so %1 is the limit, %2 and %3 name and verdict, %4 the ratio.
    out << QStringLiteral("- wall/floor <= %1 for %2: %3 (%4)\n")
               .arg(kMaxWallPerFloor, 0, 'f', 2).arg(name, verdict(floorMet)).arg(row.wallPerFloor(), 0, 'f', 3);
    // The "%" after each placeholder is literal, so 0.05 prints as "5%".
    out << QStringLiteral("- CPU/wall <= %1% for %2: %3 (%4%)\n")
               .arg(kMaxCpuPerWall * 100, 0, 'f', 0).arg(name, verdict(cpuMet)).arg(row.cpuPerWall() * 100, 0, 'f', 1);
    return floorMet && cpuMet;
}

bool printBaselineGoal(QTextStream& out, const TableRow& row)
{
    for (const BaselineGoal& goal : kBaselineGoals) {
        if (row.command != commandName(goal.command) || row.profile != QLatin1String(goal.profile))
            continue;
        // The optional's presence is tested, not its value: a row without a baseline row misses
        // the goal and prints 0.000.
        const bool met = row.baselineFloorMs && row.wallPerBaselineFloor() <= goal.maximum;
        out << QStringLiteral("- wall/baseline floor <= %1 for %2 (%3): %4 (%5)\n")
                   .arg(goal.maximum, 0, 'f', 2).arg(row.command, row.profile, verdict(met))
                   .arg(row.baselineFloorMs ? row.wallPerBaselineFloor() : 0.0, 0, 'f', 3);
        return met;
    }
    return true;
}

bool printWallGoal(QTextStream& out, const TableRow& row)
{
    for (const BaselineGoal& goal : kWallGoals) {
        if (row.command != commandName(goal.command) || row.profile != QLatin1String(goal.profile))
            continue;
        const bool met = row.wallMs < goal.maximum;
        out << QStringLiteral("- wall < %1 ms for %2 (%3): %4 (%5 ms)\n")
                   .arg(goal.maximum, 0, 'f', 0).arg(row.command, row.profile, verdict(met))
                   .arg(row.wallMs, 0, 'f', 1);
        return met;
    }
    return true;
}

// A table cell of a ratio or time that a row may lack.
QString optionalCell(const std::optional<double>& value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("-");
}

bool printRatioGoal(QTextStream& out, const TableRow& row)
{
    for (const RatioGoal& goal : kFixedPerPacedGoals) {
        // Only Read ALL Sections rows have ratio goals; a profile other than instant or fram has
        // none, so its row counts as met.
        if (row.command != commandName(BenchCommand::ReadAllSections) || row.profile != QLatin1String(goal.profile))
            continue;
        const bool met = row.fixedPerPaced() >= goal.minimum;
        out << QStringLiteral("- fixed/paced >= %1 for %2 (%3): %4 (%5)\n")
                   .arg(goal.minimum, 0, 'f', 0).arg(row.command, row.profile, verdict(met))
                   .arg(row.fixedPerPaced(), 0, 'f', 2);
        return met;
    }
    return true;
}

bool printSafetyGoal(QTextStream& out, const TableRow& row)
{
    for (const SafetyGoal& goal : kSafetyGoals) {
        // Safety goals match the command alone, so every profile's row of the two writes is held
        // to the same limit.
        if (row.command != commandName(goal.command))
            continue;
        const bool met = row.floorPerBareFloor() <= goal.maximum;
        out << QStringLiteral("- floor with safety steps / without <= %1 for %2 (%3): %4 (%5)\n")
                   .arg(goal.maximum, 0, 'f', 2).arg(row.command, row.profile, verdict(met))
                   .arg(row.floorPerBareFloor(), 0, 'f', 3);
        return met;
    }
    return true;
}

} // namespace

// Takes a copy, so sorting leaves the caller's values alone; {3,1,2} gives 2, {4,1,3,2} gives
// (2+3)/2 = 2.5, and an empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

TableRow summarize(const CommandRuns& runs)
{
    // Only fixedMs comes from the fixed-wait runs; every other median is over the paced ones.
    TableRow row{runs.command, runs.profile};
    row.wallMs = medianOf(runs.paced, [](const Sample& s) { return s.wallMs; });
    row.floorMs = medianOf(runs.paced, [](const Sample& s) { return s.floor.totalMs(); });
    row.fixedMs = medianOf(runs.fixed, [](const Sample& s) { return s.wallMs; });
    row.cpuMs = medianOf(runs.paced, [](const Sample& s) { return s.cpuMs; });
    row.bareFloorMs = medianOf(runs.paced, [](const Sample& s) { return s.bareFloorMs; });
    row.unconfirmedFloorMs = medianOf(runs.paced, [](const Sample& s) { return s.unconfirmedFloorMs; });
    return row;
}

// Rows are matched by command name and profile: the fram row of "Read ALL Sections in blocks" gets
// the wall and floor of the fram row of "Read ALL Sections"; without a baseline row the fields
// stay nullopt.
void addBaselines(std::vector<TableRow>& rows)
{
    for (TableRow& row : rows) {
        for (const BenchCommand command : kBenchCommands) {
            const std::optional<BenchCommand> baseline = baselineOf(command);
            if (commandName(command) != row.command || !baseline)
                continue;
            for (const TableRow& other : rows) {
                if (other.command == commandName(*baseline) && other.profile == row.profile) {
                    row.baselineWallMs = other.wallMs;
                    row.baselineFloorMs = other.floorMs;
                }
            }
        }
    }
}

void printTable(QTextStream& out, const std::vector<TableRow>& rows)
{
    out << "| command | profile | wall (ms) | floor (ms) | wall/floor | fixed-wait wall (ms) | fixed/paced "
           "| baseline wall (ms) | wall/baseline floor | CPU/wall |\n"
        << "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const TableRow& row : rows) {
        // A row without a baseline shows "-" in both baseline cells through optionalCell.
        const std::optional<double> perBaselineFloor =
            row.baselineFloorMs ? std::optional(row.wallPerBaselineFloor()) : std::nullopt;
        out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10% |\n")
                   .arg(row.command, row.profile)
                   .arg(row.wallMs, 0, 'f', 1)
                   .arg(row.floorMs, 0, 'f', 1)
                   .arg(row.wallPerFloor(), 0, 'f', 3)
                   .arg(row.fixedMs, 0, 'f', 1)
                   .arg(row.fixedPerPaced(), 0, 'f', 2)
                   .arg(optionalCell(row.baselineWallMs, 1), optionalCell(perBaselineFloor, 3))
                   .arg(row.cpuPerWall() * 100, 0, 'f', 1);
    }
}

void printSafetyCost(QTextStream& out, const std::vector<TableRow>& rows)
{
    out << "| command | profile | floor (ms) | floor without safety steps (ms) | ratio | floor without UID "
           "confirmations (ms) | ratio |\n"
        << "|---|---|---:|---:|---:|---:|---:|\n";
    for (const TableRow& row : rows) {
        // Only the commands in kSafetyGoals, the two full writes, appear in this table.
        if (std::none_of(std::begin(kSafetyGoals), std::end(kSafetyGoals),
                         [&](const SafetyGoal& goal) { return row.command == commandName(goal.command); }))
            continue;
        out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n")
                   .arg(row.command, row.profile)
                   .arg(row.floorMs, 0, 'f', 1)
                   .arg(row.bareFloorMs, 0, 'f', 1)
                   .arg(row.floorPerBareFloor(), 0, 'f', 3)
                   .arg(row.unconfirmedFloorMs, 0, 'f', 1)
                   .arg(row.floorPerUnconfirmedFloor(), 0, 'f', 3);
    }
}

bool printGoals(QTextStream& out, const std::vector<TableRow>& rows)
{
    bool allMet = true;
    for (const TableRow& row : rows) {
        // The call comes before && so it runs, and prints, even once allMet is false.
        allMet = printRowGoals(out, row) && allMet;
        allMet = printRatioGoal(out, row) && allMet;
        allMet = printBaselineGoal(out, row) && allMet;
        allMet = printSafetyGoal(out, row) && allMet;
        allMet = printWallGoal(out, row) && allMet;
    }
    return allMet;
}

} // namespace korvane::bench
