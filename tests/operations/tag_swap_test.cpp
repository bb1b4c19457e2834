// A write against tags that leave, swap and store a frame whose acknowledgement is lost, and a
// reader that sends an answer twice, at
// every request of a short write: each cell runs a command (write, write with verification,
// restore, a station tag) in this process against the simulated reader on a virtual clock,
// with the fault at one request index. Whatever the moment: nothing is claimed written that is
// not on its tag, no tag is changed without a row and an audit record, no difference is called
// for a tag that was not read back, and no serial number is on two tags.
#include "commands/commands.h"
#include "commands/tag_image_commands.h"
#include "sim/demo_tag.h"
#include "station/station.h"
#include "support/fault_fixtures.h"
#include "support/in_process_reader.h"
#include "tagdata/catalogue.h"

#include <gtest/gtest.h>
#include <optional>

namespace korvane {
namespace {

enum class Command { Write, WriteVerify, Restore, Station };
// A write stored and answered "TAG not present"; tag B in place of A with no gap; an answer
// sent twice, with Gx's bytes locked so that a copied acknowledgement could stand for its refusal.
enum class Fault { StoredNoTag, Swap, RepeatOverLock };

const char* faultName(Fault fault)
{
    static const char* const names[] = {"StoredNoTag", "Swap", "RepeatOverLock"};
    return names[int(fault)];
}

const char* commandName(Command command)
{
    static const char* const names[] = {"Write", "WriteVerify", "Restore", "Station"};
    return names[int(command)];
}

const QByteArray kUidA = "E0040000000A0A";
const QByteArray kUidB = "E0040000000B0B";

// The demo tag inverted, with its own UID.
TagMemory invertedDemo(const QByteArray& uid)
{
    TagMemory memory = invertedDemoTag();
    memory.setIdentity(memory.tagType(), uid);
    return memory;
}

TagMemory blankTag(const QByteArray& uid)
{
    TagMemory memory;
    memory.setIdentity(memory.tagType(), uid);
    return memory;
}

QByteArray bytesOf(const TagMemory& memory, const TagValue& value)
{
    QByteArray bytes;
    for (const ByteRange& range : value.ranges)
        bytes += memory.bank(int(range.bank)).mid(range.offset, range.length);
    return bytes;
}

QVector<TagValue> massValues()
{
    QVector<TagValue> values;
    for (int row = 1; row <= int(sectionMembers(snMassProperties).size()); ++row)
        values.append(*tagValueOf(snMassProperties, row));
    return values;
}

// Tag A in the field of an in-process reader, tag B swapped in before request swapAt (0: never).
struct Field : InProcessReader {
    std::optional<TagMemory> swappedOut;

    Field(const SimulatorSettings& settings, int swapAt) : InProcessReader(invertedDemo(kUidA), settings)
    {
        line.setBeforeRequest([this, swapAt](ReaderSimulator& reader) {
            if (swapAt > 0 && reader.requestCount() + 1 == swapAt && !swappedOut)
                swappedOut = reader.exchangeTag(blankTag(kUidB));
            // A station that waits for a tag that never leaves is stopped.
            if (reader.requestCount() > 400)
                link.requestCancel();
        });
    }

    TagMemory tagA() const { return swappedOut ? *swappedOut : simulator.tag(); }
    TagMemory tagB() const { return swappedOut ? simulator.tag() : blankTag(kUidB); }
};

// MASS PROPERTIES as a clean read of the demo tag shows them.
const Dashboard& demoDashboard()
{
    static const Dashboard read = [] {
        InProcessReader reader(demoTag(), {});
        reader.dashboard.activeSection = snMassProperties;
        EXPECT_TRUE(readSectionCommand(reader.ctx).succeeded());
        reader.dashboard.tagKnowledge = {};
        return reader.dashboard;
    }();
    return read;
}

TagImage massImage()
{
    TagImage image;
    const TagMemory demo = demoTag();
    for (const TagValue& value : massValues())
        for (const ByteRange& range : value.ranges)
            image.put(range, demo.bank(int(range.bank)).mid(range.offset, range.length));
    return image;
}

class Collector : public StationListener {
public:
    void tagFinished(const StationTagReport& report) override { reports.append(report); }
    QList<StationTagReport> reports;
};

// What one cell ran and left.
struct CellRun {
    CommandResult result;
    QList<StationTagReport> reports;
    TagMemory tagA;
    TagMemory tagB;
    QVector<AuditRecord> audit;
    int requests = 0;
};

CellRun runCell(Command command, Fault fault, int request)
{
    SimulatorSettings settings;
    settings.profile = TimingProfile::fram;
    if (fault == Fault::StoredNoTag && request > 0)
        settings.faults.push_back({FaultKind::storedNoTag, request});
    if (fault == Fault::RepeatOverLock) {
        const ParameterDef& gx = parameterDef(piGx);
        FaultRule lock{FaultKind::locked, 1};
        lock.bank = gx.bank;
        lock.offset = gx.offset;
        lock.length = gx.length;
        settings.faults.push_back(lock);
        if (request > 0)
            settings.faults.push_back({FaultKind::repeat, request, 0});
    }
    Field field(settings, fault == Fault::Swap ? request : 0);
    field.dashboard.grids = demoDashboard().grids;
    field.dashboard.activeSection = snMassProperties;
    const qint64 auditStart = auditTrailSize();
    CellRun run;
    switch (command) {
    case Command::Write:
    case Command::WriteVerify:
        field.ctx.verifyAfterWrite = command == Command::WriteVerify;
        run.result = writeSectionCommand(field.ctx);
        break;
    case Command::Restore:
        run.result = restoreTagCommand(field.ctx, massImage());
        break;
    case Command::Station: {
        StationSetup setup;
        setup.templateDashboard = demoDashboard();
        setup.sections = {false, true, false, false};
        setup.values = StationValues::serialNumbers(piN, 100);
        setup.count = 1;
        // One failed tag ends the run (a spilled tag's row counts as one more).
        setup.maxFailures = 1;
        setup.overwrite = true;
        setup.pollMs = 1;
        // Were the station to ask, the answer would be to write another tag.
        field.op.queueAnswers(QList<bool>(16, true));
        Collector collector;
        Station station(field.link, field.op, setup, collector);
        station.run();
        run.reports = collector.reports;
        break;
    }
    }
    run.tagA = field.tagA();
    run.tagB = field.tagB();
    run.audit = auditRecordsFrom(auditStart);
    run.requests = field.simulator.requestCount();
    return run;
}

bool changed(const TagMemory& before, const TagMemory& after)
{
    for (int bank = 1; bank <= TagMemory::kBankCount; ++bank)
        if (before.bank(bank) != after.bank(bank))
            return true;
    return before.counter(TagMemory::counterNS) != after.counter(TagMemory::counterNS);
}

bool auditNames(const CellRun& run, const QByteArray& uid)
{
    return std::any_of(run.audit.begin(), run.audit.end(), [&](const AuditRecord& r) { return r.uid == uid; });
}

std::optional<ValueOutcome> outcomeOf(const CommandResult& result, const QString& name)
{
    for (const ValueReport& value : result.values)
        if (value.name == name)
            return value.outcome;
    return std::nullopt;
}

// The text parameter N of a tag, as its bytes up to the first zero.
QByteArray nameOn(const TagMemory& memory)
{
    const QByteArray bytes = memory.bank(1).left(parameterDef(piN).length);
    return bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
}

// The tag a command wrote (the one it found in the field first) and the other, with what each
// held before.
struct Tags {
    TagMemory target;
    TagMemory targetBefore;
    TagMemory other;
    TagMemory otherBefore;
    QByteArray otherUid;
};

Tags tagsOf(const CellRun& run, const QString& targetUid)
{
    if (targetUid == QString::fromLatin1(kUidB))
        return {run.tagB, blankTag(kUidB), run.tagA, invertedDemo(kUidA), kUidA};
    return {run.tagA, invertedDemo(kUidA), run.tagB, blankTag(kUidB), kUidB};
}

void expectWriteTruthful(const CellRun& run, Command command, const std::string& cell)
{
    const TagMemory demo = demoTag();
    const Tags tags = tagsOf(run, run.result.tagUid);
    for (const TagValue& value : massValues()) {
        const std::optional<ValueOutcome> outcome = outcomeOf(run.result, value.name);
        const std::string name = cell + ": " + value.name.toStdString();
        // A command stopped before a value (an answer nobody asked for) never sent it.
        if (!outcome) {
            EXPECT_NE(run.result.outcome, CommandOutcome::Completed) << name << " neither done nor named";
            EXPECT_EQ(bytesOf(tags.target, value), bytesOf(tags.targetBefore, value)) << name << " unnamed but changed";
        }
        if (outcome == ValueOutcome::Written) {
            EXPECT_EQ(bytesOf(tags.target, value), bytesOf(demo, value)) << name << " reported written but not on the tag";
        }
        if (outcome == ValueOutcome::NotWritten) {
            EXPECT_EQ(bytesOf(tags.target, value), bytesOf(tags.targetBefore, value)) << name << " not written but changed";
        }
        if (run.result.differing.contains(value.name)) {
            EXPECT_NE(bytesOf(tags.target, value), bytesOf(demo, value)) << name << " called different but on the tag";
        }
        if (bytesOf(tags.other, value) != bytesOf(tags.otherBefore, value)) {
            EXPECT_TRUE(run.result.spilled.contains(value.name)) << name << " landed on the other tag unnamed";
        }
    }
    if (changed(tags.otherBefore, tags.other)) {
        EXPECT_EQ(run.result.spillUid, QString::fromLatin1(tags.otherUid)) << cell << ": the other tag changed unnamed";
        EXPECT_TRUE(auditNames(run, tags.otherUid)) << cell << ": the other tag changed without an audit record";
    }
    if (changed(tags.targetBefore, tags.target)) {
        EXPECT_TRUE(auditNames(run, run.result.tagUid.toLatin1())) << cell << ": the tag changed without an audit record";
    }
    if (command == Command::Write) {
        EXPECT_TRUE(run.result.differing.isEmpty()) << cell;
    }
}

void expectStationTruthful(const CellRun& run, const std::string& cell)
{
    const TagMemory demo = demoTag();
    const auto rowOf = [&](const QByteArray& uid) {
        return std::find_if(run.reports.begin(), run.reports.end(), [&](const StationTagReport& r) {
            return r.uid == QString::fromLatin1(uid) && r.status != StationTagStatus::Skipped;
        });
    };
    for (const StationTagReport& report : run.reports) {
        const TagMemory& memory = report.uid == QString::fromLatin1(kUidA) ? run.tagA : run.tagB;
        for (const TagValue& value : massValues()) {
            if (report.written.contains(value.name)) {
                EXPECT_EQ(bytesOf(memory, value), bytesOf(demo, value))
                    << cell << ": " << value.name.toStdString() << " reported written on " << report.uid.toStdString();
            }
        }
    }
    if (changed(invertedDemo(kUidA), run.tagA)) {
        EXPECT_NE(rowOf(kUidA), run.reports.end()) << cell << ": tag A changed without a row";
    }
    if (changed(blankTag(kUidB), run.tagB)) {
        EXPECT_NE(rowOf(kUidB), run.reports.end()) << cell << ": tag B changed without a row";
        EXPECT_TRUE(auditNames(run, kUidB)) << cell << ": tag B changed without an audit record";
    }
    // The serials start at 100: a name that is one is a serial the station wrote.
    const QByteArray serialA = nameOn(run.tagA);
    bool isSerial = false;
    serialA.toInt(&isSerial);
    if (isSerial) {
        EXPECT_NE(serialA, nameOn(run.tagB)) << cell << ": serial " << serialA.toStdString() << " on both tags";
    }
}

class TagSwapTable : public ::testing::TestWithParam<std::tuple<Command, Fault>> {};

TEST_P(TagSwapTable, NothingFalseAtAnyRequest)
{
    const auto [command, fault] = GetParam();
    const CellRun clean = runCell(command, fault, 0);
    // Without the fault the command writes (a restore's one block holds the locked Gx: all
    // refused): the table tests writes, not a command that sent nothing.
    const bool wrote = !clean.result.names(ValueOutcome::Written).isEmpty()
        || (!clean.reports.isEmpty() && !clean.reports.first().written.isEmpty());
    ASSERT_TRUE(wrote || (fault == Fault::RepeatOverLock && !clean.result.names(ValueOutcome::NotWritten).isEmpty()));
    const int requests = clean.requests;
    for (int request = 1; request <= requests; ++request) {
        const CellRun run = runCell(command, fault, request);
        const std::string cell =
            std::string(commandName(command)) + " " + faultName(fault) + " at request " + std::to_string(request);
        if (command == Command::Station)
            expectStationTruthful(run, cell);
        else
            expectWriteTruthful(run, command, cell);
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, TagSwapTable,
                         ::testing::Combine(::testing::Values(Command::Write, Command::WriteVerify, Command::Restore,
                                                              Command::Station),
                                            ::testing::Values(Fault::StoredNoTag, Fault::Swap, Fault::RepeatOverLock)),
                         [](const auto& info) {
                             return std::string(commandName(std::get<0>(info.param))) + faultName(std::get<1>(info.param));
                         });

} // namespace
} // namespace korvane
