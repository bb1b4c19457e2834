/*
 * Compares each of two commands with proof markers and without them. benchCommand keeps one
 * BenchSession and alternates, on every run, a reader-paced measure with kProofInterval against
 * one with the interval set to 0. The medians of both go into a ProofMarkerRow, and
 * printProofMarkerTable marks a row met when its relative cost is under kMaxCostPercent.
 */
#include "bench/proof_marker_bench.h"

#include "bench/bench_session.h"
#include "bench/bench_table.h"
#include "reader/reader_link.h"

namespace korvane::bench {

namespace {

constexpr double kMaxCostPercent = 5;

ProofMarkerRow benchCommand(BenchCommand command, const QString& profileName, int runs)
{
    // One session per command, so the runs with and without markers talk to the same reader.
    BenchSession session(*parseTimingProfile(profileName), profileName);
    std::vector<double> with;
    std::vector<double> without;
    ProofMarkerRow row{commandName(command), profileName, kProofInterval};
    for (int run = 0; run < runs; ++run) {
        // The interval is set again on every run because the previous iteration left it at 0;
        // alternating lets drift in the reader weigh on both series alike.
        session.setProofInterval(kProofInterval);
        const Sample proved = session.measure(command, ReaderPacing::ReaderPaced);
        with.push_back(proved.wallMs);
        // The marker count must be read here, before the unproved run becomes the session's last
        // command.
        row.markers = session.markersOfLastCommand();
        session.setProofInterval(0);
        without.push_back(session.measure(command, ReaderPacing::ReaderPaced).wallMs);
    }
    row.withWallMs = median(with);
    row.withoutWallMs = median(without);
    return row;
}

} // namespace

std::vector<ProofMarkerRow> benchProofMarkers(const QString& profileName, int runs)
{
    return {benchCommand(BenchCommand::ReadAllSections, profileName, runs),
            benchCommand(BenchCommand::WriteAllAfterRead, profileName, runs)};
}

bool printProofMarkerTable(QTextStream& out, const std::vector<ProofMarkerRow>& rows)
{
    bool met = true;
    out << "| command | profile | proof every | markers | wall (ms) | without (ms) | cost (%) | goal |\n";
    out << "|---|---|---:|---:|---:|---:|---:|---|\n";
    for (const ProofMarkerRow& row : rows) {
        // The test is strict, so a cost of exactly 5 % misses. For example, 1000 ms with markers
        // and 960 ms without gives a cost of 4.17 %, which is met.
        const bool rowMet = row.costPercent() < kMaxCostPercent;
        met = met && rowMet;
        out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |\n")
                   .arg(row.command, row.profile)
                   .arg(row.interval)
                   .arg(row.markers)
                   .arg(row.withWallMs, 0, 'f', 1)
                   .arg(row.withoutWallMs, 0, 'f', 1)
                   .arg(row.costPercent(), 0, 'f', 2)
                   .arg(rowMet ? "met" : "MISSED");
    }
    return met;
}

} // namespace korvane::bench
