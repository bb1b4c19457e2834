/*
 * Parses the options, points the data folders to a temporary directory and runs the bench, turning
 * its outcome into the exit code: 0 when every goal is met, 1 when one is missed, 2 for bad
 * options, an unusable temporary directory or a BenchFailure. With --proof-markers only the
 * proof-marker tables run; otherwise each profile gets its own BenchSession for the command table,
 * followed by the station, late-answer, proof-marker and central-database benches and, when asked,
 * the window start. Each section's verdict is combined after it runs, so a missed goal never skips
 * later sections.
 */
#include "bench/bench_session.h"
#include "bench/bench_table.h"
#include "bench/late_answer_bench.h"
#include "bench/proof_marker_bench.h"
#include "bench/plant_bench.h"
#include "bench/station_bench.h"
#include "bench/window_startup.h"
#include "sim/simulator_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <optional>
#include <vector>

// Progress lines go to this category at info level, apart from the report written to stdout.
Q_LOGGING_CATEGORY(lcBench, "korvane.bench", QtInfoMsg)

namespace {

using namespace korvane;
using namespace korvane::bench;

constexpr int kExitGoalMissed = 1;
constexpr int kExitFailure = 2;
constexpr double kMaxStartupMs = 1000;
constexpr double kMaxResidentMb = 80;
// The delay handed to benchLateAnswer for every profile.
constexpr int kLateAnswerMs = 600;

// Defaults: five runs of both instant and fram, no window, the full bench.
struct BenchOptions {
    int runs = 5;
    QStringList profiles{QStringLiteral("instant"), QStringLiteral("fram")};
    QString window;
    bool onlyProofMarkers = false;
};

std::optional<BenchOptions> parseOptions(const QCoreApplication& app, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times reader commands against korvane-reader-sim over a pseudo-terminal with wire pacing."));
    parser.addHelpOption();
    parser.addOptions({
        {"runs", "Runs of every command, paced and with fixed waits (default 5); the table shows medians.", "N"},
        {"quick", "A smoke check: one run, instant profile only."},
        {"profile", "Timing profile to run (repeatable; default instant and fram).", "NAME"},
        {"window", "Also measure the start of the window PROGRAM (korvane-rfid).", "PROGRAM"},
        {"proof-markers", "Only the table of what the link's proof markers cost."},
    });
    parser.process(app);
    BenchOptions options;
    // --runs and --profile are read after --quick, so "--quick --runs 3" gives three runs of the
    // instant profile.
    if (parser.isSet("quick"))
        options = {1, {QStringLiteral("instant")}, {}};
    if (parser.isSet("runs"))
        options.runs = parser.value("runs").toInt();
    if (parser.isSet("profile"))
        options.profiles = parser.values("profile");
    options.window = parser.value("window");
    options.onlyProofMarkers = parser.isSet("proof-markers");
    if (options.runs < 1)
        *error = QStringLiteral("--runs needs a number of at least 1");
    // Each unknown name overwrites the message, so only the last one is reported.
    for (const QString& name : options.profiles) {
        if (!parseTimingProfile(name))
            *error = QStringLiteral("Unknown profile '%1': use instant, fram or eeprom").arg(name);
    }
    // Relies on *error being empty on entry, as main passes it.
    return error->isEmpty() ? std::optional(options) : std::nullopt;
}

// Paced and fixed runs alternate, so that a slow spell of the machine touches both alike.
std::vector<CommandRuns> benchProfile(const QString& profileName, int runs)
{
    // The dereference relies on parseOptions having refused unknown profile names.
    BenchSession session(*parseTimingProfile(profileName), profileName);
    std::vector<CommandRuns> results;
    // results[i] holds kBenchCommands[i], which the run loop relies on.
    for (const BenchCommand command : kBenchCommands)
        results.push_back({commandName(command), profileName, {}, {}});
    for (int run = 1; run <= runs; ++run) {
        qCInfo(lcBench).noquote() << QStringLiteral("profile %1, run %2 of %3").arg(profileName).arg(run).arg(runs);
        for (std::size_t i = 0; i < std::size(kBenchCommands); ++i) {
            // Within one run each command is measured paced and then with fixed waits before the
            // next command starts.
            results[i].paced.push_back(session.measure(kBenchCommands[i], ReaderPacing::ReaderPaced));
            results[i].fixed.push_back(session.measure(kBenchCommands[i], ReaderPacing::FixedWaits));
        }
    }
    return results;
}

bool reportWindow(QTextStream& out, const QString& program, int runs)
{
    std::vector<double> readyMs;
    double peakMb = 0;
    for (int run = 0; run < runs; ++run) {
        const WindowStartup startup = measureWindowStartup(program);
        if (!startup.error.isEmpty()) {
            out << "\nWindow: " << startup.error << "\n";
            return false;
        }
        // A start without a readiness signal adds no time, so the median is over fewer starts, and
        // the check below reports the start as missed.
        if (startup.readyMs)
            readyMs.push_back(*startup.readyMs);
        peakMb = std::max(peakMb, startup.rssMb);
    }
    // Five starts with four readiness signals leave probed false, and the start goal is missed
    // whatever the median.
    const bool probed = readyMs.size() == std::size_t(runs);
    const double startMs = median(readyMs);
    const bool startMet = probed && startMs < kMaxStartupMs;
    // A peak of 0 counts as missed, as does one at or above the limit.
    const bool memoryMet = peakMb > 0 && peakMb < kMaxResidentMb;
    out << "\nWindow (offscreen, " << runs << " starts):\n";
    out << (probed ? QStringLiteral("- start to a usable window: %1 ms (median), under %2 ms: %3\n")
                         .arg(startMs, 0, 'f', 0).arg(kMaxStartupMs, 0, 'f', 0).arg(startMet ? "met" : "MISSED")
                   : QStringLiteral("- start to a usable window: no readiness signal: MISSED\n"));
    out << QStringLiteral("- resident memory: %1 MB (largest), under %2 MB: %3\n")
               .arg(peakMb, 0, 'f', 1).arg(kMaxResidentMb, 0, 'f', 0).arg(memoryMet ? "met" : "MISSED");
    return startMet && memoryMet;
}

bool printProofMarkers(QTextStream& out, const BenchOptions& options)
{
    out << "\nProof markers (a marker every so many exchanges in step), medians of " << options.runs
        << " run(s):\n\n";
    bool met = true;
    for (const QString& profile : options.profiles) {
        qCInfo(lcBench).noquote() << QStringLiteral("proof markers, profile %1").arg(profile);
        // The table call comes before && so every profile is benched even after a miss.
        met = printProofMarkerTable(out, benchProofMarkers(profile, options.runs)) && met;
    }
    return met;
}

int runBench(const BenchOptions& options)
{
    // Proof-marker mode returns here, skipping the command, station, late-answer, plant and window
    // benches.
    if (options.onlyProofMarkers) {
        QTextStream out(stdout);
        return printProofMarkers(out, options) ? 0 : kExitGoalMissed;
    }
    std::vector<TableRow> rows;
    for (const QString& profile : options.profiles) {
        for (const CommandRuns& runs : benchProfile(profile, options.runs))
            rows.push_back(summarize(runs));
    }
    addBaselines(rows);
    // Commands first, then profiles: the two profiles of a command side by side.
    std::stable_sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) {
        // A command's rank is its index in kBenchCommands, so rows follow that order and an
        // unknown name ranks past the end; being stable, the sort keeps profiles in the order
        // given.
        auto rank = [](const QString& name) {
            return std::find_if(std::begin(kBenchCommands), std::end(kBenchCommands),
                                [&](BenchCommand c) { return commandName(c) == name; }) - std::begin(kBenchCommands);
        };
        return rank(a.command) < rank(b.command);
    });
    QTextStream out(stdout);
    out << "Medians of " << options.runs << " run(s), 115200-baud wire pacing:\n\n";
    printTable(out, rows);
    out << "\nWhat a write's safety steps (presence request, reads for the backup) add to its floor:\n\n";
    printSafetyCost(out, rows);
    out << "\nGoals:\n";
    bool met = printGoals(out, rows);
    std::vector<StationRow> stationRows;
    for (const QString& profile : options.profiles) {
        qCInfo(lcBench).noquote() << QStringLiteral("station, profile %1").arg(profile);
        stationRows.push_back(benchStation(*parseTimingProfile(profile), profile, options.runs));
    }
    std::vector<LateAnswerRow> lateRows;
    for (const QString& profile : options.profiles) {
        qCInfo(lcBench).noquote() << QStringLiteral("one late answer, profile %1").arg(profile);
        lateRows.push_back(benchLateAnswer(profile, kLateAnswerMs, options.runs));
    }
    out << "\nOne answer late (held back by the simulated reader, which answers in order), medians of "
        << options.runs << " run(s):\n\n";
    met = printLateAnswerTable(out, lateRows) && met;
    met = printProofMarkers(out, options) && met;
    out << "\nProduction station, medians of " << options.runs << " run(s), 115200-baud wire pacing:\n\n";
    met = printStationTable(out, stationRows) && met;
    qCInfo(lcBench).noquote() << QStringLiteral("central database");
    met = benchPlant(out, options.runs) && met;
    // The window start is measured only when --window named a program.
    if (!options.window.isEmpty())
        met = reportWindow(out, options.window, options.runs) && met;
    out.flush();
    return met ? 0 : kExitGoalMissed;
}

} // namespace

int main(int argc, char* argv[])
{
    // Every write keeps a backup and an audit record: the bench's go to a folder of its own.
    QTemporaryDir dataHome;
    // Without the temporary folder the bench stops with exit code 2 before running anything.
    if (!dataHome.isValid())
        return kExitFailure;
    // Set before any process is started, so the programs the bench launches inherit these
    // variables; QTemporaryDir removes the folder when main returns.
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", (dataHome.path() + QStringLiteral("/state")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = parseOptions(app, &error);
    if (!options) {
        QTextStream(stderr) << "korvane-bench: " << error << "\n";
        return kExitFailure;
    }
    try {
        return runBench(*options);
    } catch (const BenchFailure& failure) {
        QTextStream(stderr) << "korvane-bench: " << failure.what() << "\n";
        return kExitFailure;
    }
}
