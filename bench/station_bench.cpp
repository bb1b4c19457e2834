/*
 * Benchmarks the production Station against a wire-paced simulated reader. On each run, timeOneTag
 * reads all sections as the template and drops those requests. It then times one pass of the
 * station and computes the floor of the station's recorded requests with commandFloor on benchTag.
 * waitCpuPercent runs a station with no tag in the field and cancels it from another thread after
 * kWaitMs, giving CPU time over wall time. benchStation takes medians and adds leaveMs, one poll
 * interval plus the floor of one presence request.
 */
#include "bench/station_bench.h"

#include "bench/bench_session.h"
#include "bench/bench_table.h"
#include "station/station.h"
#include "sim/demo_tag.h"
#include "tagdata/catalogue.h"

#include <thread>

namespace korvane::bench {

namespace {

const QString kBenchUid = QStringLiteral("E0040100000B01");
// The station waits this long with no tag for the CPU it takes.
constexpr int kWaitMs = 3000;
constexpr double kMaxWaitCpuPercent = 2.0;

// Keeps only the last report, whose reasons go into the failure message.
class NoListener : public StationListener {
public:
    void tagFinished(const StationTagReport& report) override { last = report; }
    StationTagReport last;
};

// The simulated reader, wire-paced, and the tool's side of its line.
class StationLine {
public:
    // The constructor throws BenchFailure when the simulator does not start or its port fails, so
    // any StationLine that exists is connected.
    StationLine(const QString& profileName, const QStringList& tagArgs)
    {
        if (!sim_.start(QStringList{"--profile", profileName, "--wire"} + tagArgs))
            throw BenchFailure(QStringLiteral("the simulated reader did not start: %1").arg(sim_.errorText()));
        try {
            connectReader(link_, sim_.portPath());
        } catch (const PortError& error) {
            throw BenchFailure(QStringLiteral("the reader's port failed: %1").arg(error.text()));
        }
    }

    ReaderLink& link() { return link_; }
    BenchOperator& op() { return op_; }
    QByteArrayList takeRequests() { return recorder_.takeWritten(); }

private:
    // Members are built in declaration order, so port_ exists before recorder_ wraps it, and
    // recorder_ and op_ exist before link_. They are destroyed in reverse, with link_ first.
    SimulatorProcess sim_{QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-reader-sim")};
    SerialPortLink port_;
    RecordingLink recorder_{port_};
    BenchOperator op_;
    ReaderLink link_{recorder_, op_};
};

StationSetup stationSetup(const Dashboard& dashboard)
{
    StationSetup setup;
    setup.templateDashboard = dashboard;
    setup.sections.fill(true);
    setup.values = StationValues::serialNumbers(piN, 1);
    setup.count = 1;
    setup.overwrite = true;
    return setup;
}

TagMemory benchTag()
{
    TagMemory tag = demoTag();
    // Gives the demo tag kBenchUid, the UID that timeOneTag passes to the simulator with
    // --sequence, so the floor is computed on the tag the station met.
    tag.setIdentity(tag.tagType(), kBenchUid.toLatin1());
    return tag;
}

// One tag from its detection to its outcome, and the floor of its requests.
void timeOneTag(TimingProfile profile, const QString& profileName, std::vector<double>& tagMs,
                std::vector<double>& floorMs)
{
    StationLine line(profileName, {"--demo", "--sequence", kBenchUid, "--dwell", "3600000"});
    Dashboard dashboard = makeDashboard();
    dashboard.sectionVisible.fill(true);
    TagIdentity identity;
    CommandContext ctx{line.link(), line.op(), dashboard, identity};
    // The template comes from a real read, and takeRequests at the next step drops its requests so
    // the floor counts only the station's own.
    if (!readAllSectionsCommand(ctx).succeeded())
        throw BenchFailure(QStringLiteral("the template could not be read: %1").arg(line.op().takeErrors().join("; ")));
    line.takeRequests();
    NoListener listener;
    Station station(line.link(), line.op(), stationSetup(dashboard), listener);
    const auto start = std::chrono::steady_clock::now();
    const StationSummary summary = station.run();
    // Only station.run() is inside the timing, not the simulator start or the template read.
    tagMs.push_back(elapsedMs(start));
    if (!summary.succeeded())
        throw BenchFailure(QStringLiteral("the station did not write its tag: %1")
                               .arg((listener.last.reasons + line.op().takeErrors()).join("; ")));
    TagMemory tag = benchTag();
    // The requests recorded since the template was dropped are the station's requests for this
    // tag.
    floorMs.push_back(commandFloor(line.takeRequests(), profile, &tag).totalMs());
}

// The station waits with no tag in the field until it is stopped.
double waitCpuPercent(const QString& profileName)
{
    StationLine line(profileName, {"--no-tag"});
    NoListener listener;
    Station station(line.link(), line.op(), stationSetup(makeDashboard()), listener);
    // The stopper sleeps kWaitMs and then cancels the link, which is what makes station.run()
    // return when there is no tag.
    std::thread stopper([&line] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
        line.link().requestCancel();
    });
    // The result is CPU over wall × 100; for example, 30 ms of CPU over 3000 ms of wall gives 1 %.
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    station.run();
    const double wall = elapsedMs(start);
    const double cpu = processCpuMs() - cpuStart;
    stopper.join();
    return 100.0 * cpu / wall;
}

} // namespace

StationRow benchStation(TimingProfile profile, const QString& profileName, int runs)
{
    std::vector<double> tagMs;
    std::vector<double> floorMs;
    std::vector<double> cpuPercent;
    for (int run = 0; run < runs; ++run) {
        timeOneTag(profile, profileName, tagMs, floorMs);
        cpuPercent.push_back(waitCpuPercent(profileName));
    }
    TagMemory tag = benchTag();
    // The floor of a single presence request; added to the default pollMs, it gives the row's
    // leaveMs.
    const double presenceMs = commandFloor({frames::tagPresence}, profile, &tag).totalMs();
    return {profileName, median(tagMs), median(floorMs), StationSetup().pollMs + presenceMs, median(cpuPercent)};
}

bool printStationTable(QTextStream& out, const std::vector<StationRow>& rows)
{
    out << "| profile | tag | floor | tag/floor | tags per minute | floor tags per minute | CPU while waiting |\n";
    out << "|---|---|---|---|---|---|---|\n";
    bool met = true;
    for (const StationRow& row : rows) {
        out << QStringLiteral("| %1 | %2 ms | %3 ms | %4 | %5 | %6 | %7 % |\n")
                   .arg(row.profile)
                   .arg(row.tagMs, 0, 'f', 0)
                   .arg(row.floorMs, 0, 'f', 0)
                   .arg(row.tagMs / row.floorMs, 0, 'f', 2)
                   .arg(row.tagsPerMinute(), 0, 'f', 1)
                   .arg(row.floorTagsPerMinute(), 0, 'f', 1)
                   .arg(row.waitCpuPercent, 0, 'f', 2);
        // This goal is inclusive: a wait CPU of exactly kMaxWaitCpuPercent counts as met.
        met = met && row.waitCpuPercent <= kMaxWaitCpuPercent;
    }
    out << QStringLiteral("\nTags per minute count one tag and the least polling that sees it leave (one %1 ms "
                          "interval and one presence request).\n")
               .arg(StationSetup().pollMs);
    for (const StationRow& row : rows)
        out << QStringLiteral("- station (%1): CPU while waiting for a tag at most %2 % of wall: %3\n")
                   .arg(row.profile)
                   .arg(kMaxWaitCpuPercent, 0, 'f', 0)
                   .arg(row.waitCpuPercent <= kMaxWaitCpuPercent ? "met" : "MISSED");
    return met;
}

} // namespace korvane::bench
