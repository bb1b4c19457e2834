#include "bench/bench_session.h"

#include "sim/demo_tag.h"
#include "tagdata/catalogue.h"

#include <chrono>
#include <time.h>

namespace korvane::bench {

namespace {

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Expert mode shows all four tabs, so Read ALL reads all four sections.
Dashboard expertDashboard()
{
    Dashboard dashboard = makeDashboard();
    dashboard.sectionVisible.fill(true);
    return dashboard;
}

} // namespace

QString commandName(BenchCommand command)
{
    switch (command) {
    case BenchCommand::Identification:
        return QStringLiteral("identification");
    case BenchCommand::ReadAllSections:
        return QStringLiteral("Read ALL Sections");
    case BenchCommand::WriteAllSections:
        return QStringLiteral("Write ALL Sections");
    case BenchCommand::ReadPartList:
        return QStringLiteral("Read Section PART LIST");
    }
    return {};
}

BenchSession::BenchSession(TimingProfile profile, const QString& profileName)
    : profile_(profile), tag_(demoTag())
{
    if (!sim_.start({QStringLiteral("--demo"), QStringLiteral("--wire"), QStringLiteral("--profile"), profileName}))
        throw BenchFailure(sim_.errorText());
    try {
        recorder_.open(sim_.portPath());
    } catch (const PortError& error) {
        throw BenchFailure(error.text());
    }
    demoDashboard_ = expertDashboard();
    CommandContext ctx{link_, op_, demoDashboard_, identity_};
    readAllSectionsCommand(ctx);
    checkSucceeded(BenchCommand::ReadAllSections, true);
    commandFloor(recorder_.takeWritten(), profile_, &tag_);
}

Sample BenchSession::measure(BenchCommand command, ReaderPacing pacing)
{
    link_.setPacing(pacing);
    Dashboard dashboard = dashboardFor(command);
    CommandContext ctx{link_, op_, dashboard, identity_};
    Sample sample;
    const double cpuStart = processCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    const bool completed = run(command, ctx);
    sample.wallMs = elapsedMs(wallStart);
    sample.cpuMs = processCpuMs() - cpuStart;
    checkSucceeded(command, completed);
    sample.floor = commandFloor(recorder_.takeWritten(), profile_, &tag_);
    return sample;
}

bool BenchSession::run(BenchCommand command, CommandContext& ctx)
{
    switch (command) {
    case BenchCommand::Identification:
        return identifyTag(ctx);
    case BenchCommand::ReadAllSections:
        readAllSectionsCommand(ctx);
        return true;
    case BenchCommand::WriteAllSections:
        writeAllSectionsCommand(ctx);
        return true;
    case BenchCommand::ReadPartList:
        readSectionCommand(ctx);
        return true;
    }
    return false;
}

Dashboard BenchSession::dashboardFor(BenchCommand command) const
{
    if (command == BenchCommand::WriteAllSections)
        return demoDashboard_;
    Dashboard dashboard = expertDashboard();
    if (command == BenchCommand::ReadPartList)
        dashboard.activeSection = snPartList;
    return dashboard;
}

// Identification leaves the outcome panel alone; the other commands end with "DONE...".
void BenchSession::checkSucceeded(BenchCommand command, bool completed)
{
    const QStringList errors = op_.takeErrors();
    const QString outcome = op_.takeOutcome();
    const bool done = command == BenchCommand::Identification || outcome.startsWith(QStringLiteral("DONE"));
    if (completed && done && errors.isEmpty())
        return;
    throw BenchFailure(QStringLiteral("%1 did not succeed (outcome \"%2\"): %3")
                           .arg(commandName(command), outcome, errors.join(QStringLiteral("; "))));
}

} // namespace korvane::bench
