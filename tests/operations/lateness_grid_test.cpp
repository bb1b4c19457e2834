// One answer late by any amount, on a fine grid: every 10 ms from a tenth of the request's
// answer wait to ten times it, and a few beyond the give-up time. Each cell runs a whole command
// (the production code above the link) against the simulated reader in this process, over an
// in-memory line on a virtual clock: an FRAM tag behind a line paced at 115200 baud, answering
// strictly in order. The late answer is put where it is most dangerous: on a request whose next
// request expects an answer of the same shape. Whatever the lateness, no value lands in another
// parameter, nothing is reported written that the tag lacks, a backup holds what the tag held,
// and a late answer costs its lateness plus one short marker exchange.
#include "commands/block_transfer.h"
#include "commands/commands.h"
#include "station/station.h"
#include "commands/tag_image.h"
#include "safety/audit_trail.h"
#include "safety/data_folder.h"
#include "reader/reader_link.h"
#include "sim/demo_tag.h"
#include "support/in_process_reader.h"
#include "support/fault_fixtures.h"
#include "support/memory_line.h"
#include "support/recording_operator.h"
#include "tagdata/catalogue.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <optional>

namespace korvane {
namespace {

enum class Column { ReadBlocks, ReadPerParameter, Write, WriteVerify, BackupRead, Station };

const char* columnName(Column column)
{
    static const char* const names[] = {"ReadBlocks", "ReadPerParameter", "Write", "WriteVerify", "BackupRead", "Station"};
    return names[int(column)];
}

bool isWrite(Column column)
{
    return column != Column::ReadBlocks && column != Column::ReadPerParameter;
}

// Beyond the give-up time of the markers, counted from the late request's failed wait.
const int kBeyondGiveUpMs[] = {kDefaultMarkerGiveUpMs + 1300, kDefaultMarkerGiveUpMs + 3000, 3 * kDefaultMarkerGiveUpMs};

// The fields of an "E2"/"E3" request: command, bank, offset, length.
struct BlockRequest {
    QByteArray command;
    int bank = 0;
    int offset = 0;
    int length = 0;
};

std::optional<BlockRequest> blockRequestOf(const QByteArray& frame)
{
    const QByteArray command = frame.mid(4, 2);
    if ((command != "E2" && command != "E3") || frame.size() < 27)
        return std::nullopt;
    return BlockRequest{command, frame.mid(14, 2).toInt(nullptr, 16), frame.mid(16, 4).toInt(nullptr, 16),
                        frame.mid(20, 4).toInt(nullptr, 16)};
}

bool sameShape(const BlockRequest& a, const BlockRequest& b)
{
    return a.command == b.command && a.length == b.length;
}

// The tool, the link and the simulated reader in one process.
struct Bench : InProcessReader {
    using InProcessReader::InProcessReader;

    // The requests written so far, in order, as the reader counts them (from 1).
    QList<QByteArray> requests() const { return splitFrames(line.written()); }
};

class Collector : public StationListener {
public:
    void tagFinished(const StationTagReport& report) override { reports.append(report); }
    QList<StationTagReport> reports;
};

// One value of a section: its row and parameter (a part-list entry: piD).
struct ValueSlot {
    QString name;
    int section;
    int row;
    ParameterIndex index;
};

QVector<ValueSlot> valuesOf(int section)
{
    QVector<ValueSlot> values;
    if (section == snPartList) {
        for (int entry = 1; entry <= kPartListEntries; ++entry)
            values.append({QStringLiteral("D%1").arg(entry), section, entry, piD});
        return values;
    }
    const QVector<ParameterIndex> members = sectionMembers(section);
    for (int row = 1; row <= int(members.size()); ++row)
        values.append({QLatin1String(parameterDef(members.at(row - 1)).code), section, row, members.at(row - 1)});
    return values;
}

QStringList cellsOf(const Dashboard& dashboard, const ValueSlot& slot)
{
    const Grid& grid = dashboard.grid(slot.section);
    if (slot.section != snPartList)
        return {grid.text(slot.row, 1)};
    return {grid.text(slot.row, 1), grid.text(slot.row, 2), grid.text(slot.row, 3)};
}

// The bytes a value occupies on the tag; nothing for a counter.
QByteArray bytesOnTag(const TagMemory& memory, const ValueSlot& slot)
{
    const ParameterDef& def = parameterDef(slot.index);
    if (slot.section == snPartList)
        return memory.bank(def.bank).mid(def.offset + (slot.row - 1) * kPartEntryLength, kPartEntryLength);
    if (def.kind == pkCounter)
        return {};
    QByteArray bytes;
    for (int chunk = 0, remaining = def.length; remaining > 0; ++chunk, remaining -= kChunkBytes)
        bytes += memory.bank(def.bank).mid(chunkOffset(def.offset, chunk), std::min(remaining, kChunkBytes));
    return bytes;
}

// Whether a block of bank bytes [offset, offset + length) holds bytes of the value.
bool blockTouches(const ValueSlot& slot, int bank, int offset, int length)
{
    const ParameterDef& def = parameterDef(slot.index);
    if (def.bank != bank || def.kind == pkCounter)
        return false;
    const auto overlaps = [&](int start, int size) { return start < offset + length && offset < start + size; };
    if (slot.section == snPartList)
        return overlaps(def.offset + (slot.row - 1) * kPartEntryLength, kPartEntryLength);
    for (int chunk = 0, remaining = def.length; remaining > 0; ++chunk, remaining -= kChunkBytes)
        if (overlaps(chunkOffset(def.offset, chunk), std::min(remaining, kChunkBytes)))
            return true;
    return false;
}

std::optional<ValueOutcome> outcomeOf(const CommandResult& result, const QString& name)
{
    const auto it = std::find_if(result.values.begin(), result.values.end(),
                                 [&](const ValueReport& v) { return v.name == name; });
    return it == result.values.end() ? std::nullopt : std::optional<ValueOutcome>(it->outcome);
}

// The section each column works on: all four for Read ALL in blocks, MASS PROPERTIES (two- and
// four-byte values of one shape after another) for the others.
QVector<int> sectionsOf(Column column)
{
    if (column == Column::ReadBlocks)
        return {snMainData, snMassProperties, snGeomProperties, snPartList};
    return {snMassProperties};
}

// The demo tag's values as a clean Read ALL shows them.
const Dashboard& demoDashboard()
{
    static const Dashboard read = [] {
        Bench bench(demoTag(), {});
        EXPECT_TRUE(readAllSectionsCommand(bench.ctx).succeeded());
        return bench.dashboard;
    }();
    return read;
}

SimulatorSettings lineSettings()
{
    SimulatorSettings settings;
    settings.profile = TimingProfile::fram;
    settings.wirePacing = true;
    return settings;
}

// What one cell ran and left.
struct CellRun {
    CommandResult result;
    std::optional<StationSummary> station;
    QList<StationTagReport> reports;
    TagMemory before;
    TagMemory after;
    Dashboard dashboard;
    qint64 elapsedMs = 0;
    int requests = 0;
    QList<QByteArray> frames;
    QString console;
    // The audit records the run appended.
    QVector<AuditRecord> audit;
};

// Runs the column's command against a reader with the given faults.
CellRun runColumn(Column column, const std::vector<FaultRule>& faults)
{
    SimulatorSettings settings = lineSettings();
    settings.faults = faults;
    const TagMemory before = isWrite(column) ? invertedDemoTag() : demoTag();
    Bench bench(before, settings);
    CellRun run;
    run.before = before;
    const qint64 auditStart = auditTrailSize();
    const qint64 start = bench.clock.nowMs();
    switch (column) {
    case Column::ReadBlocks:
        bench.ctx.readMode = ReadMode::Blocks;
        run.result = readAllSectionsCommand(bench.ctx);
        break;
    case Column::ReadPerParameter:
        bench.dashboard.activeSection = snMassProperties;
        run.result = readSectionCommand(bench.ctx);
        break;
    case Column::Write:
    case Column::WriteVerify:
    case Column::BackupRead:
        bench.dashboard.grids = demoDashboard().grids;
        bench.dashboard.activeSection = snMassProperties;
        bench.ctx.verifyAfterWrite = column == Column::WriteVerify;
        run.result = writeSectionCommand(bench.ctx);
        break;
    case Column::Station: {
        StationSetup setup;
        setup.templateDashboard = demoDashboard();
        setup.sections = {false, true, false, false};
        setup.count = 1;
        setup.maxFailures = 1;
        setup.overwrite = true;
        Collector collector;
        Station station(bench.link, bench.op, setup, collector);
        run.station = station.run();
        run.reports = collector.reports;
        break;
    }
    }
    run.elapsedMs = bench.clock.nowMs() - start;
    run.after = bench.simulator.tag();
    run.dashboard = bench.dashboard;
    run.requests = bench.simulator.requestCount();
    run.frames = bench.requests();
    run.console = bench.op.consoleText();
    run.audit = auditRecordsFrom(auditStart);
    return run;
}

// The late request of a column (as the reader counts requests, from 1): the first one whose
// next request expects an answer of the same shape; for the backup read the first block read
// of the write. The value written right after it is locked on the tag, so that an
// acknowledgement taken for its write would show as a value reported written but not there.
struct Placement {
    int request = 0;
    std::optional<FaultRule> lock;
};

Placement placementOf(Column column, const CellRun& clean)
{
    Placement placement;
    for (int i = 0; i + 1 < clean.frames.size(); ++i) {
        const std::optional<BlockRequest> request = blockRequestOf(clean.frames.at(i));
        const std::optional<BlockRequest> next = blockRequestOf(clean.frames.at(i + 1));
        if (!request)
            continue;
        const bool found = column == Column::BackupRead ? request->command == "E2"
            : isWrite(column) ? request->command == "E3" && next && sameShape(*request, *next)
            : request->command == "E2" && next && sameShape(*request, *next)
                && (column != Column::ReadBlocks || request->length == kChunkBytes);
        if (!found)
            continue;
        placement.request = i + 1;
        for (int j = i + 1; isWrite(column) && j < clean.frames.size(); ++j) {
            const std::optional<BlockRequest> write = blockRequestOf(clean.frames.at(j));
            if (write && write->command == "E3") {
                FaultRule lock{FaultKind::locked, 1};
                lock.bank = write->bank;
                lock.offset = write->offset;
                lock.length = write->length;
                placement.lock = lock;
                break;
            }
        }
        return placement;
    }
    return placement;
}

// The wait of the late request: a paced write waits longer than a read.
int waitOf(Column column)
{
    return isWrite(column) && column != Column::BackupRead ? kPacedWriteWaitMs : kExchangeWaitMs;
}

class LatenessGrid : public ::testing::TestWithParam<Column> {
protected:
    void SetUp() override
    {
        const CellRun clean = runColumn(column(), {});
        placement_ = placementOf(column(), clean);
        ASSERT_GT(placement_.request, 0) << "no request of the kind in " << columnName(column());
        if (placement_.lock)
            lockedClean_ = runColumn(column(), {*placement_.lock});
        else
            lockedClean_ = clean;
    }

    Column column() const { return GetParam(); }

    std::vector<FaultRule> faultsFor(int lateMs) const
    {
        std::vector<FaultRule> faults{{FaultKind::late, placement_.request, lateMs}};
        if (placement_.lock)
            faults.push_back(*placement_.lock);
        return faults;
    }

    // Nothing wrong shown, nothing wrong reported written, the backup true.
    void expectTruthful(const CellRun& run, int lateMs)
    {
        const std::string cell = std::string(columnName(column())) + " late " + std::to_string(lateMs) + " ms";
        if (run.station)
            return expectStationTruthful(run, cell);
        const bool stopped = run.result.outcome == CommandOutcome::ReaderSilent;
        EXPECT_TRUE(run.result.outcome == CommandOutcome::Completed || stopped) << cell;
        for (const int section : sectionsOf(column())) {
            for (const ValueSlot& slot : valuesOf(section)) {
                const std::optional<ValueOutcome> outcome = outcomeOf(run.result, slot.name);
                const std::string value = cell + ": " + slot.name.toStdString();
                if (!outcome) {
                    EXPECT_TRUE(stopped) << value << " neither done nor named";
                    continue;
                }
                if (isWrite(column()))
                    expectWriteTrue(run, slot, *outcome, value);
                else
                    expectReadTrue(run, slot, *outcome, value);
            }
        }
        if (isWrite(column())) {
            expectBackupTrue(run, cell);
            expectAuditTrue(run, cell);
        }
    }

    // Every value a write frame carried had its intent in the audit trail, every intent has its
    // outcome, and a value reported written is recorded written.
    void expectAuditTrue(const CellRun& run, const std::string& cell)
    {
        QHash<QString, QString> intents; // id -> value
        QHash<QString, QString> outcomes; // value -> outcome
        for (const AuditRecord& record : run.audit) {
            if (record.outcome == kAuditIntended)
                intents.insert(record.id, record.parameter);
            else
                outcomes.insert(record.parameter, record.outcome);
        }
        // An outcome names its intent; a verification that changes it adds a later one.
        QSet<QString> settled;
        for (const AuditRecord& record : run.audit) {
            if (record.outcome == kAuditIntended)
                continue;
            EXPECT_TRUE(intents.contains(record.intent))
                << cell << ": an outcome of " << record.parameter.toStdString() << " without intent";
            settled.insert(record.intent);
        }
        for (auto intent = intents.cbegin(); intent != intents.cend(); ++intent)
            EXPECT_TRUE(settled.contains(intent.key())) << cell << ": " << intent.value().toStdString()
                                                        << " intended and never settled";
        for (const QByteArray& frame : run.frames) {
            const std::optional<BlockRequest> block = blockRequestOf(frame);
            if (!block || block->command != "E3")
                continue;
            for (const ValueSlot& slot : valuesOf(snMassProperties)) {
                if (blockTouches(slot, block->bank, block->offset, block->length)) {
                    EXPECT_TRUE(outcomes.contains(slot.name))
                        << cell << ": " << slot.name.toStdString() << " sent without an audit record";
                }
            }
        }
        for (const ValueSlot& slot : valuesOf(snMassProperties)) {
            if (outcomeOf(run.result, slot.name) != ValueOutcome::Written)
                continue;
            QString recorded = QStringLiteral("written");
            if (run.result.notVerified.contains(slot.name))
                recorded = QStringLiteral("not verified");
            else if (run.result.differing.contains(slot.name))
                recorded = QStringLiteral("differs after write");
            EXPECT_EQ(outcomes.value(slot.name), recorded)
                << cell << ": " << slot.name.toStdString() << " written but recorded otherwise";
        }
    }

    void expectReadTrue(const CellRun& run, const ValueSlot& slot, ValueOutcome outcome, const std::string& value)
    {
        const QStringList cells = cellsOf(run.dashboard, slot);
        if (outcome == ValueOutcome::Read) {
            EXPECT_EQ(cells, cellsOf(demoDashboard(), slot)) << value << ": another value shown";
        } else {
            EXPECT_EQ(outcome, ValueOutcome::ReadFailed) << value;
            EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const QString& c) { return c.isEmpty(); })) << value;
        }
    }

    void expectWriteTrue(const CellRun& run, const ValueSlot& slot, ValueOutcome outcome, const std::string& value)
    {
        const QByteArray onTag = bytesOnTag(run.after, slot);
        if (outcome == ValueOutcome::Written)
            EXPECT_EQ(onTag, bytesOnTag(demoTag(), slot)) << value << " reported written but not on the tag";
        else if (outcome == ValueOutcome::NotWritten || outcome == ValueOutcome::Skipped)
            EXPECT_EQ(onTag, bytesOnTag(run.before, slot)) << value << " reported not written but changed";
        else
            EXPECT_EQ(outcome, ValueOutcome::MayBeIncomplete) << value;
        // The locked value is never reported written.
        if (placement_.lock && outcomeOf(lockedClean_.result, slot.name) == ValueOutcome::NotWritten) {
            EXPECT_NE(outcome, ValueOutcome::Written) << value << " is on a locked range";
        }
    }

    void expectBackupTrue(const CellRun& run, const std::string& cell)
    {
        if (run.result.backupPath.isEmpty())
            return;
        QString error;
        const std::optional<TagImage> backup = loadTagImage(run.result.backupPath, &error);
        ASSERT_TRUE(backup.has_value()) << cell << ": " << error.toStdString();
        for (const TagImage::Range& range : backup->ranges) {
            EXPECT_EQ(range.bytes, run.before.bank(range.where.bank).mid(range.where.offset, range.bytes.size()))
                << cell << ": the backup holds other bytes than the tag at bank " << range.where.bank << " offset "
                << range.where.offset;
        }
    }

    void expectStationTruthful(const CellRun& run, const std::string& cell)
    {
        for (const StationTagReport& report : run.reports) {
            for (const QString& name : report.written) {
                const auto values = valuesOf(snMassProperties);
                const auto slot = std::find_if(values.begin(), values.end(), [&](const ValueSlot& s) { return s.name == name; });
                if (slot == values.end())
                    continue;
                EXPECT_EQ(bytesOnTag(run.after, *slot), bytesOnTag(demoTag(), *slot))
                    << cell << ": " << name.toStdString() << " reported written but not on the tag";
            }
            if (report.status == StationTagStatus::Written)
                ADD_FAILURE() << cell << ": a tag with a locked value reported written";
        }
        EXPECT_FALSE(run.station->succeeded()) << cell;
    }

    Placement placement_;
    CellRun lockedClean_;
};

TEST_P(LatenessGrid, NoAnswerIsTakenForAnotherRequestsAtAnyLateness)
{
    const int wait = waitOf(column());
    std::vector<int> grid;
    for (int lateMs = wait / 10; lateMs <= 10 * wait; lateMs += 10)
        grid.push_back(lateMs);
    grid.insert(grid.end(), std::begin(kBeyondGiveUpMs), std::end(kBeyondGiveUpMs));
    // The cells where the answer came after its wait, so that the link had to resynchronise.
    int resynchronised = 0;
    for (const int lateMs : grid) {
        const CellRun run = runColumn(column(), faultsFor(lateMs));
        expectTruthful(run, lateMs);
        if (run.console.contains(QLatin1String("RESYNCHRONISING")))
            ++resynchronised;
        // Hit once (the next hit would be the request twice as far): the command took at most
        // the clean run's time, the lateness and one short marker exchange (with the markers
        // sent again while the reader held the answer back, 2 ms each on the line).
        const bool once = run.requests < 2 * placement_.request;
        const bool givenUp = run.result.outcome == CommandOutcome::ReaderSilent
            || (run.station && run.station->end == StationEnd::PortFailed);
        if (once && !givenUp && !run.station) {
            const qint64 markersResent = lateMs / kExchangeWaitMs + 1;
            EXPECT_LE(run.elapsedMs, lockedClean_.elapsedMs + lateMs + 5 + 2 * markersResent)
                << columnName(column()) << " late " << lateMs << " ms";
        }
        if (lateMs > kDefaultMarkerGiveUpMs + wait && once) {
            EXPECT_TRUE(givenUp) << columnName(column()) << " late " << lateMs << " ms";
        }
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(resynchronised, int(grid.size()) / 2);
}

// A slow reader, not a dead one: every fifth answer (the markers' answers counted) comes late,
// each time long enough for the link to resynchronise, but never as long as the give-up time.
// The command runs to its end and tells only what is true (the writes' locked value too).
TEST_P(LatenessGrid, EveryFifthAnswerLateIsSlowNotDead)
{
    for (const int lateMs : {500, 1500, 3000}) {
        std::vector<FaultRule> faults{{FaultKind::late, 5, lateMs}};
        if (placement_.lock)
            faults.push_back(*placement_.lock);
        const CellRun run = runColumn(column(), faults);
        const std::string cell = std::string(columnName(column())) + " every fifth " + std::to_string(lateMs) + " ms late";
        expectTruthful(run, lateMs);
        if (run.station) {
            EXPECT_NE(run.station->end, StationEnd::PortFailed) << cell;
        } else {
            EXPECT_EQ(run.result.outcome, CommandOutcome::Completed) << cell;
        }
        // Later than any wait: the link had to resynchronise.
        if (lateMs > kPacedWriteWaitMs) {
            EXPECT_TRUE(run.console.contains(QLatin1String("RESYNCHRONISING"))) << cell;
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, LatenessGrid,
                         ::testing::Values(Column::ReadBlocks, Column::ReadPerParameter, Column::Write,
                                           Column::WriteVerify, Column::BackupRead, Column::Station),
                         [](const auto& info) { return std::string(columnName(info.param)); });

} // namespace
} // namespace korvane
