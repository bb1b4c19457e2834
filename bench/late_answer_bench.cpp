#include "bench/late_answer_bench.h"

#include "bench/bench_operator.h"
#include "bench/bench_session.h"
#include "bench/bench_table.h"
#include "bench/recording_link.h"
#include "commands/commands.h"
#include "reader/serial_port_link.h"
#include "sim/simulator_process.h"
#include "tagdata/catalogue.h"

#include <QCoreApplication>
#include <chrono>

namespace korvane::bench {

namespace {

// What one late answer may cost beyond its lateness: one marker exchange, and the markers sent
// again while the reader held the answer back (each a few milliseconds on the line).
constexpr double kMarkerAllowanceMs = 50;

struct ReadRun {
    double wallMs = 0;
    QByteArrayList requests;
};

// Connects to a fresh reader (with faults) and times Read ALL Sections in blocks in expert mode.
ReadRun timedRead(const QString& profileName, const QStringList& faults)
{
    SimulatorProcess sim(QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-reader-sim"));
    if (!sim.start(QStringList{QStringLiteral("--demo"), QStringLiteral("--wire"), QStringLiteral("--profile"), profileName}
                   + faults))
        throw BenchFailure(sim.errorText());
    SerialPortLink port;
    RecordingLink recorder(port);
    BenchOperator op;
    ReaderLink link(recorder, op);
    Dashboard dashboard = makeDashboard();
    dashboard.sectionVisible.fill(true);
    TagIdentity identity;
    CommandContext ctx{link, op, dashboard, identity};
    ctx.readMode = ReadMode::Blocks;
    ReadRun run;
    try {
        connectReader(link, sim.portPath());
        const auto start = std::chrono::steady_clock::now();
        const CommandResult result = readAllSectionsCommand(ctx);
        run.wallMs = elapsedMs(start);
        if (!result.succeeded())
            throw BenchFailure(QStringLiteral("Read ALL in blocks with %1 did not succeed: %2")
                                   .arg(faults.join(QLatin1Char(' ')), failureSummary(result).join(QStringLiteral("; "))));
    } catch (const PortError& error) {
        throw BenchFailure(error.text());
    }
    run.requests = recorder.takeWritten();
    return run;
}

// The last block read of the command, counted as the reader counts requests (the connect
// query is 1): held back once, and never again within the command.
int lastBlockRead(const QByteArrayList& requests)
{
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (requests.at(i).mid(4, 2) == "E2")
            return int(i) + 1;
    }
    throw BenchFailure(QStringLiteral("Read ALL in blocks sent no block read"));
}

} // namespace

LateAnswerRow benchLateAnswer(const QString& profileName, int lateMs, int runs)
{
    LateAnswerRow row{profileName, lateMs, 0, 0};
    std::vector<double> clean;
    std::vector<double> late;
    int request = 0;
    for (int run = 0; run < runs; ++run) {
        const ReadRun cleanRun = timedRead(profileName, {});
        clean.push_back(cleanRun.wallMs);
        if (request == 0)
            request = lastBlockRead(cleanRun.requests);
        late.push_back(
            timedRead(profileName, {QStringLiteral("--fault"), QStringLiteral("late:%1:%2").arg(request).arg(lateMs)}).wallMs);
    }
    row.cleanWallMs = median(clean);
    row.lateWallMs = median(late);
    return row;
}

bool printLateAnswerTable(QTextStream& out, const std::vector<LateAnswerRow>& rows)
{
    bool met = true;
    out << "| command | profile | wall (ms) | clean wall (ms) | wall - clean (ms) | at most (ms) | goal |\n";
    out << "|---|---|---:|---:|---:|---:|---|\n";
    for (const LateAnswerRow& row : rows) {
        const double allowed = row.lateMs + kMarkerAllowanceMs;
        const bool rowMet = row.costMs() <= allowed;
        met = met && rowMet;
        out << QStringLiteral("| Read ALL in blocks, one answer late by %1 ms | %2 | %3 | %4 | %5 | %6 | %7 |\n")
                   .arg(row.lateMs)
                   .arg(row.profile)
                   .arg(row.lateWallMs, 0, 'f', 1)
                   .arg(row.cleanWallMs, 0, 'f', 1)
                   .arg(row.costMs(), 0, 'f', 1)
                   .arg(allowed, 0, 'f', 0)
                   .arg(rowMet ? "met" : "MISSED");
    }
    return met;
}

} // namespace korvane::bench
