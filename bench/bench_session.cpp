/*
 * BenchSession starts the simulated reader, opens its port through a recording link and runs one
 * Read ALL, so that demoDashboard_ and tag_ match the reader before any timing. Each measure call
 * builds the starting dashboard, times the command for wall and CPU time, and throws on any
 * failure. It then replays the captured requests through commandFloor three ways: in full, without
 * safety steps, and without repeated presence requests. Every batch of requests sent must be
 * drained from the recorder and replayed into tag_ in order, or the next floor includes foreign
 * requests and starts from a wrong tag.
 */
#include "bench/bench_session.h"

#include "sim/demo_tag.h"
#include "tagdata/catalogue.h"

#include <chrono>
#include <time.h>

namespace korvane::bench {

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds become milliseconds: tv_sec 2 and tv_nsec 500000 give 2000 + 0.5 =
    // 2000.5 ms.
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

namespace {

// Expert mode shows all four tabs, so Read ALL reads all four sections.
Dashboard expertDashboard()
{
    Dashboard dashboard = makeDashboard();
    dashboard.sectionVisible.fill(true);
    return dashboard;
}

// A write's requests as it sent them before it had its safety steps: without the presence
// request and the reads for the backup that come before its first write.
QByteArrayList withoutSafetySteps(const QByteArrayList& requests)
{
    QByteArrayList bare;
    bool writing = false;
    for (const QByteArray& request : requests) {
        // SOH "FF" STX, then the command.
        const QByteArray command = request.mid(4, 2);
        // Once an E3 or E0 request appears, writing stays true, so later 18, E2 and E1 requests
        // are kept: commands 18, E2, E1, E3, 18, E3 become E3, 18, E3.
        writing = writing || command == "E3" || command == "E0";
        if (!writing && (command == "18" || command == "E2" || command == "E1"))
            continue;
        bare.append(request);
    }
    return bare;
}

// The requests without every presence request but the first: a write's confirmations of the
// tag in the field between, before and after its frames.
QByteArrayList withoutConfirmations(const QByteArrayList& requests)
{
    QByteArrayList kept;
    bool presenceSeen = false;
    for (const QByteArray& request : requests) {
        const bool presence = request.mid(4, 2) == "18";
        // Only the first 18 survives, wherever it falls: 18, E3, 18, E3, 18 become 18, E3, E3; a
        // list with no 18 comes back unchanged.
        if (presence && presenceSeen)
            continue;
        presenceSeen = presenceSeen || presence;
        kept.append(request);
    }
    return kept;
}

} // namespace

QString commandName(BenchCommand command)
{
    switch (command) {
    case BenchCommand::Identification:
        return QStringLiteral("identification");
    case BenchCommand::ReadAllSections:
        return QStringLiteral("Read ALL Sections");
    case BenchCommand::ReadAllInBlocks:
        return QStringLiteral("Read ALL Sections in blocks");
    case BenchCommand::WriteAllAfterRead:
        return QStringLiteral("Write ALL Sections after Read ALL");
    case BenchCommand::WriteAllUnread:
        return QStringLiteral("Write ALL Sections, no earlier read");
    case BenchCommand::WriteOneChanged:
        return QStringLiteral("Write ALL Sections, one changed value");
    case BenchCommand::ReadPartList:
        return QStringLiteral("Read Section PART LIST");
    }
    return {};
}

std::optional<BenchCommand> baselineOf(BenchCommand command)
{
    // Only these two commands have a baseline; addBaselines pairs their rows with the baseline's
    // row of the same profile.
    if (command == BenchCommand::ReadAllInBlocks)
        return BenchCommand::ReadAllSections;
    if (command == BenchCommand::WriteOneChanged)
        return BenchCommand::WriteAllAfterRead;
    return std::nullopt;
}

BenchSession::BenchSession(TimingProfile profile, const QString& profileName)
    : profile_(profile), tag_(demoTag())
{
    // The reader starts before the port opens because the port path comes from sim_; a failed
    // start carries sim_'s error text.
    if (!sim_.start({QStringLiteral("--demo"), QStringLiteral("--wire"), QStringLiteral("--profile"), profileName}))
        throw BenchFailure(sim_.errorText());
    try {
        recorder_.open(sim_.portPath());
    } catch (const PortError& error) {
        throw BenchFailure(error.text());
    }
    demoDashboard_ = expertDashboard();
    CommandContext ctx{link_, op_, demoDashboard_, identity_};
    // This untimed Read ALL fills demoDashboard_, which WriteAllUnread later copies; its requests
    // are drained and replayed into tag_, so the first measure records only its own.
    checkSucceeded(BenchCommand::ReadAllSections, readAllSectionsCommand(ctx));
    commandFloor(recorder_.takeWritten(), profile_, &tag_);
}

Sample BenchSession::measure(BenchCommand command, ReaderPacing pacing)
{
    Dashboard dashboard = dashboardFor(command);
    // Pacing is set after dashboardFor, which switches the link to ReaderPaced for its own read;
    // set earlier, a FixedWaits measurement would run paced.
    link_.setPacing(pacing);
    CommandContext ctx{link_, op_, dashboard, identity_};
    Sample sample;
    const double cpuStart = processCpuMs();
    const std::uint64_t epochStart = link_.proofEpoch();
    const auto wallStart = std::chrono::steady_clock::now();
    const CommandResult result = run(command, ctx);
    sample.wallMs = elapsedMs(wallStart);
    // Taken before checkSucceeded, so the count is kept even when the command then throws.
    markersOfLast_ = int(link_.proofEpoch() - epochStart);
    sample.cpuMs = processCpuMs() - cpuStart;
    checkSucceeded(command, result);
    const QByteArrayList requests = recorder_.takeWritten();
    // Both copies are taken before the full replay rewrites tag_, so the trimmed replays start
    // from the same tag as the full one.
    TagMemory before = tag_;
    TagMemory beforeUnconfirmed = tag_;
    sample.floor = commandFloor(requests, profile_, &tag_);
    sample.bareFloorMs = commandFloor(withoutSafetySteps(requests), profile_, &before).totalMs();
    sample.unconfirmedFloorMs = commandFloor(withoutConfirmations(requests), profile_, &beforeUnconfirmed).totalMs();
    return sample;
}

CommandResult BenchSession::run(BenchCommand command, CommandContext& ctx)
{
    switch (command) {
    case BenchCommand::Identification:
        return identifyTag(ctx);
    case BenchCommand::ReadAllSections:
        return readAllSectionsCommand(ctx);
    case BenchCommand::ReadAllInBlocks:
        // Blocks mode and onlyChanged change only this call's context, so they never carry into
        // another command.
        ctx.readMode = ReadMode::Blocks;
        return readAllSectionsCommand(ctx);
    case BenchCommand::WriteOneChanged:
        ctx.onlyChanged = true;
        return writeAllSectionsCommand(ctx);
    case BenchCommand::WriteAllAfterRead:
    case BenchCommand::WriteAllUnread:
        return writeAllSectionsCommand(ctx);
    case BenchCommand::ReadPartList:
        return readSectionCommand(ctx);
    }
    CommandResult unknown;
    unknown.outcome = CommandOutcome::Cancelled;
    return unknown;
}

namespace {

// The operator edits the name: a text other than the one the tag holds.
void changeName(Dashboard& dashboard)
{
    Grid& grid = dashboard.grid(snMainData);
    // Alternates between the two names, so the new text always differs from the cell's current
    // one, run after run.
    const QString edited = grid.text(1, 1) == QLatin1String("Bench A") ? QStringLiteral("Bench B") : QStringLiteral("Bench A");
    grid.setText(1, 1, edited);
    grid.setOrigin(1, ValueOrigin::Edited);
}

} // namespace

Dashboard BenchSession::dashboardFor(BenchCommand command)
{
    if (command == BenchCommand::WriteAllUnread) {
        Dashboard typed = demoDashboard_;
        // Clearing tagKnowledge keeps the demo values in the grids but drops what the tool knew
        // about the tag.
        typed.tagKnowledge = {};
        return typed;
    }
    Dashboard dashboard = expertDashboard();
    if (command == BenchCommand::WriteAllAfterRead || command == BenchCommand::WriteOneChanged) {
        // The preparatory read is always reader-paced, whatever pacing the measured write then
        // uses; its requests are replayed into tag_ and drained.
        link_.setPacing(ReaderPacing::ReaderPaced);
        CommandContext ctx{link_, op_, dashboard, identity_};
        checkSucceeded(BenchCommand::ReadAllSections, readAllSectionsCommand(ctx));
        commandFloor(recorder_.takeWritten(), profile_, &tag_);
        if (command == BenchCommand::WriteOneChanged)
            changeName(dashboard);
        return dashboard;
    }
    if (command == BenchCommand::ReadPartList)
        dashboard.activeSection = snPartList;
    return dashboard;
}

// A command that failed anywhere is never measured as if it had worked.
void BenchSession::checkSucceeded(BenchCommand command, const CommandResult& result)
{
    // Taking the errors also clears them, so boxes from one command never count against the next;
    // an error box fails a command even when its result succeeded.
    const QStringList errors = op_.takeErrors();
    if (result.succeeded() && errors.isEmpty())
        return;
    throw BenchFailure(QStringLiteral("%1 did not succeed: %2")
                           .arg(commandName(command), (failureSummary(result) + errors).join(QStringLiteral("; "))));
}

} // namespace korvane::bench
