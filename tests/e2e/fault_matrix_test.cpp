// Identification, Read ALL (per parameter and in blocks) and Write ALL against every fault of the simulated reader and a
// port that disappears: what the operator is told, what the grids and the tag hold afterwards.
// Every value read is the tag's or named as not read; every value to write is on the tag as
// written or named as not written or possibly incomplete.
#include "commands/block_transfer.h"
#include "support/fault_fixtures.h"
#include "operations/reader_fixture.h"
#include "sim/demo_tag.h"

#include <algorithm>
#include <optional>

namespace korvane {
namespace {

enum class Command { Identification, ReadAll, ReadAllInBlocks, WriteAll };
enum class Fault { Silence, BadCrc, Late, Split, Garbage, TagLeaves, PortGone };

const QString kWrongCrcBox = QStringLiteral("Communication error: wrong CRC!");
const QString kNoTagBox = QStringLiteral("Communication error: TAG not present!");
const QString kPortBoxStart = QStringLiteral("The command was stopped: the reader's port failed.\r\n");
const QString kTagNotFoundBox = QStringLiteral("READING TAG ERROR\r\nPlease check the presence of the TAG");
const QString kEmptyAnswerTrace = QStringLiteral("Error: empty response! Please retry!");
const QString kLateDataStart = QStringLiteral("LATE DATA DISCARDED: ");
const QString kReadDone = QStringLiteral("DONE");
const QString kWriteDone = QStringLiteral("DONE: a reading is recommended to check data consistency");

struct FaultSpec {
    Fault fault;
    const char* name;
    // The simulator's --fault kind; empty for the port that disappears.
    QString simKind;
    // The box each hit shows, empty when the hit is silent (its trace says so).
    QString box;
    // False when the answer still arrives within the wait.
    bool failsExchange;
};

const FaultSpec kFaults[] = {
    {Fault::Silence, "Silence", "silence", {}, true},
    {Fault::BadCrc, "BadCrc", "bad-crc", kWrongCrcBox, true},
    {Fault::Late, "Late", "late", {}, true},
    {Fault::Split, "Split", "split", {}, false},
    {Fault::Garbage, "Garbage", "garbage", kWrongCrcBox, true},
    {Fault::TagLeaves, "TagLeaves", "tag-leaves", kNoTagBox, true},
    {Fault::PortGone, "PortGone", {}, {}, true},
};

const FaultSpec& faultInfo(Fault fault)
{
    return *std::find_if(std::begin(kFaults), std::end(kFaults), [&](const FaultSpec& s) { return s.fault == fault; });
}

struct MatrixCase {
    Command command;
    Fault fault;
    // The fault hits every Nth request counted from connecting (request 1 is the baud-rate
    // query, 2 the open bracket); the tag leaves after N requests; the port goes before request N.
    int every;
    ReaderPacing pacing = ReaderPacing::ReaderPaced;
    // Late only: how long the reader holds the answer back.
    int holdMs = 0;
};

// The wait of the command's requests: a late answer comes after it.
int requestWaitMs(Command command, ReaderPacing pacing)
{
    return command == Command::WriteAll && pacing == ReaderPacing::ReaderPaced ? kPacedWriteWaitMs : kExchangeWaitMs;
}

// The operator's line: forwards to the real port, and the reader goes away (its process
// ends, the pseudo-terminal closes) just before the Nth request is written.
class DyingLine : public SerialLinkDecorator {
public:
    DyingLine(SerialLink& real, SimulatedReader& sim, int dieAtWrite)
        : SerialLinkDecorator(real), sim_(sim), dieAt_(dieAtWrite) {}
    void write(const QByteArray& bytes) override
    {
        if (++writes_ == dieAt_)
            sim_.stop();
        inner_.write(bytes);
    }

private:
    SimulatedReader& sim_;
    int dieAt_;
    int writes_ = 0;
};

void showAllSections(Dashboard& dashboard)
{
    dashboard.sectionVisible = {true, true, true, true};
}

// One value of the dashboard: a parameter's row or a part-list entry.
struct ValueSlot {
    QString name;
    int section;
    int row;
    // The parameter; piD for a part-list entry.
    ParameterIndex index;
};

QVector<ValueSlot> allValues()
{
    QVector<ValueSlot> values;
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        for (int row = 1; row <= int(members.size()); ++row)
            values.append({QLatin1String(parameterDef(members.at(row - 1)).code), section, row, members.at(row - 1)});
    }
    for (int entry = 1; entry <= kPartListEntries; ++entry)
        values.append({QStringLiteral("D%1").arg(entry), snPartList, entry, piD});
    return values;
}

// The cells that show a value: its value column, or an entry's code, quantity and edition.
QStringList cellsOf(const Dashboard& dashboard, const ValueSlot& value)
{
    const Grid& grid = dashboard.grid(value.section);
    if (value.section != snPartList)
        return {grid.text(value.row, 1)};
    return {grid.text(value.row, 1), grid.text(value.row, 2), grid.text(value.row, 3)};
}

std::optional<ValueOutcome> outcomeOf(const CommandResult& result, const QString& name)
{
    const auto it = std::find_if(result.values.begin(), result.values.end(),
                                 [&](const ValueReport& v) { return v.name == name; });
    return it == result.values.end() ? std::nullopt : std::optional<ValueOutcome>(it->outcome);
}

const char* outcomeName(std::optional<ValueOutcome> outcome)
{
    static const char* const names[] = {"Read", "ReadFailed", "Written", "NotWritten", "MayBeIncomplete", "Skipped",
                                        "Unchanged"};
    return outcome ? names[int(*outcome)] : "not in the result";
}

// What the tag holds of a value: the bytes of all its chunks, a counter's count.
QByteArray valueOnTag(const TagMemory& memory, const ValueSlot& value)
{
    const ParameterDef& def = parameterDef(value.index);
    if (value.index == piCL)
        return QByteArray::number(memory.counter(TagMemory::counterCL));
    if (value.section == snPartList)
        return memory.bank(def.bank).mid(def.offset + (value.row - 1) * kPartEntryLength, kPartEntryLength);
    QByteArray bytes;
    for (int chunk = 0, remaining = def.length; remaining > 0; ++chunk, remaining -= kChunkBytes)
        bytes += memory.bank(def.bank).mid(chunkOffset(def.offset, chunk), std::min(remaining, kChunkBytes));
    return bytes;
}

// The demo tag as a complete write of its values leaves it: CL reset.
TagMemory demoAsWritten()
{
    TagMemory memory = demoTag();
    memory.setCounter(TagMemory::counterCL, 0);
    return memory;
}

// The demo tag as Read ALL shows it with no fault.
const Dashboard& demoDashboard()
{
    static const Dashboard read = [] {
        SimulatedReader sim;
        EXPECT_TRUE(sim.startWithTag(demoTag(), {"--profile", "instant"})) << sim.errorText().toStdString();
        SerialPortLink port;
        RecordingOperator op;
        ReaderLink link(port, op);
        Dashboard dashboard = makeDashboard();
        showAllSections(dashboard);
        TagIdentity tag;
        CommandContext ctx{link, op, dashboard, tag};
        connectReader(link, op, sim.portPath());
        EXPECT_TRUE(readAllSectionsCommand(ctx).succeeded());
        return dashboard;
    }();
    return read;
}

// The demo values with "old" before each, as the operator edited them: a cell a read did not
// set or clear keeps one of these.
Dashboard staleDashboard()
{
    Dashboard stale = demoDashboard();
    for (const ValueSlot& value : allValues()) {
        Grid& grid = stale.grid(value.section);
        const int columns = value.section == snPartList ? 3 : 1;
        for (int column = 1; column <= columns; ++column)
            grid.setText(value.row, column, QStringLiteral("old") + grid.text(value.row, column));
        grid.setOrigin(value.row, ValueOrigin::Edited);
    }
    return stale;
}

const char* commandName(Command command)
{
    static const char* const names[] = {"Identification", "ReadAll", "ReadAllInBlocks", "WriteAll"};
    return names[int(command)];
}

std::string caseName(const MatrixCase& c)
{
    return std::string(commandName(c.command)) + faultInfo(c.fault).name;
}

void PrintTo(const MatrixCase& c, std::ostream* out)
{
    *out << caseName(c);
}

class FaultMatrix : public ReaderFixture, public ::testing::WithParamInterface<MatrixCase> {
protected:
    const MatrixCase& matrixCase() const { return GetParam(); }
    const FaultSpec& fault() const { return faultInfo(GetParam().fault); }
    Command command() const { return GetParam().command; }
    bool portGone() const { return fault().fault == Fault::PortGone; }
    bool late() const { return fault().fault == Fault::Late; }

    void SetUp() override { showAllSections(dashboard); }

    void startFaultyReader(const TagMemory& memory)
    {
        const MatrixCase& c = matrixCase();
        if (portGone()) {
            line_ = std::make_unique<DyingLine>(port, sim, c.every);
            ASSERT_NO_FATAL_FAILURE(startReaderThrough(*line_, memory));
        } else {
            QString rule = QStringLiteral("%1:%2").arg(fault().simKind).arg(c.every);
            if (late()) {
                // An answer within its wait is not late: the case would prove nothing.
                ASSERT_GT(c.holdMs, requestWaitMs(c.command, c.pacing));
                rule += QStringLiteral(":%1").arg(c.holdMs);
            }
            ASSERT_NO_FATAL_FAILURE(startReader(memory, {"--fault", rule}));
        }
        ctx().link.setPacing(c.pacing);
    }

    // The last frame the tool wrote, as its trace shows it; the sync markers after a failed
    // exchange do not count.
    QString lastFrameWritten() const
    {
        const QString marker = QStringLiteral("data string: ") + QString::fromLatin1(frames::baudRateQuery);
        for (qsizetype at = op.console.size() - 2; at >= 0; --at) {
            if (op.console.at(at) == QLatin1String("\r\nWRITING DATA") && op.console.at(at + 1) != marker)
                return op.console.at(at + 1);
        }
        return {};
    }

    bool boxShown(const QString& text) const
    {
        return std::any_of(op.messages.begin(), op.messages.end(), [&](const auto& m) { return m.text == text; });
    }

    bool consoleHasLineStarting(const QString& start) const
    {
        return std::any_of(op.console.begin(), op.console.end(),
                           [&](const QString& line) { return line.startsWith(start); });
    }

    // Every failure reached the operator; the command ended with the close bracket, or was
    // stopped by its port.
    void expectToldAndClosed(const CommandResult& result)
    {
        if (portGone()) {
            EXPECT_EQ(result.outcome, CommandOutcome::PortFailed);
            EXPECT_EQ(op.status(spOutcome), QStringLiteral("PORT ERROR"));
            EXPECT_TRUE(std::any_of(op.messages.begin(), op.messages.end(),
                                    [](const auto& m) { return m.text.startsWith(kPortBoxStart); }));
            return;
        }
        EXPECT_EQ(result.outcome, CommandOutcome::Completed);
        if (!fault().box.isEmpty()) {
            EXPECT_TRUE(boxShown(fault().box)) << fault().box.toStdString();
        }
        if (fault().failsExchange && fault().box.isEmpty()) {
            EXPECT_TRUE(op.console.contains(kEmptyAnswerTrace));
        }
        // The late answers came while the tool was already on to the next request, which
        // dropped them.
        if (late()) {
            EXPECT_TRUE(consoleHasLineStarting(kLateDataStart));
        }
        EXPECT_EQ(lastFrameWritten(), QStringLiteral("data string: ") + QString::fromLatin1(frames::bracketClose));
    }

    // Panel 3 says done only when everything was done; otherwise the first failure.
    void expectOutcomeShown(const CommandResult& result, const QString& doneText)
    {
        if (result.outcome != CommandOutcome::Completed)
            return;
        EXPECT_EQ(op.status(spOutcome), result.succeeded() ? doneText : failureSummary(result).value(0));
        EXPECT_EQ(result.succeeded(), !fault().failsExchange)
            << "failed: " << result.failedNames().join(' ').toStdString();
    }

    void runIdentification()
    {
        ASSERT_NO_FATAL_FAILURE(startFaultyReader(demoTag()));
        const CommandResult result = identifyTag(ctx());
        const TagMemory demo = demoTag();
        if (!fault().failsExchange) {
            EXPECT_TRUE(result.succeeded());
            EXPECT_EQ(result.names(ValueOutcome::Read), QStringList{"UID"});
            EXPECT_EQ(tag.tagUIdStr, QString::fromLatin1(demo.uid()));
            EXPECT_TRUE(boxShown(QStringLiteral("TAG CORRECTLY IDENTIFIED\r\nUID ") + QString::fromLatin1(demo.uid())));
            EXPECT_EQ(lastFrameWritten(), QStringLiteral("data string: ") + QString::fromLatin1(frames::bracketClose));
            return;
        }
        EXPECT_FALSE(result.succeeded());
        EXPECT_TRUE(result.names(ValueOutcome::Read).isEmpty());
        EXPECT_TRUE(tag.tagUIdStr.isEmpty());
        if (!portGone()) {
            EXPECT_EQ(result.names(ValueOutcome::ReadFailed), QStringList{"UID"});
            EXPECT_EQ(op.messages.back().text, kTagNotFoundBox);
            EXPECT_EQ(op.status(spTag), QStringLiteral("TAG UID: ?"));
            EXPECT_EQ(op.status(spOutcome), statusText(rsNoTag));
        }
        expectToldAndClosed(result);
    }

    // Every value cell holds the tag's value, or is empty, marked as a failed read and named
    // in the result. A command stopped by its port leaves the rows it never reached as they were.
    void expectReadValuesRightOrNamed(const CommandResult& result, const Dashboard& before)
    {
        const Dashboard& demo = demoDashboard();
        const QStringList failed = result.failedNames();
        for (const ValueSlot& value : allValues()) {
            const std::string name = value.name.toStdString();
            const std::optional<ValueOutcome> outcome = outcomeOf(result, value.name);
            const QStringList cells = cellsOf(dashboard, value);
            const ValueOrigin origin = dashboard.grid(value.section).origin(value.row);
            // The window learns each mark as the command sets it.
            if (outcome) {
                EXPECT_EQ(op.origins.value({value.section, value.row}, ValueOrigin::None), origin) << name;
            }
            if (outcome == ValueOutcome::Read) {
                EXPECT_EQ(cells, cellsOf(demo, value)) << "a wrong value in the cell of " << name;
                EXPECT_EQ(origin, ValueOrigin::Read) << name;
            } else if (outcome == ValueOutcome::ReadFailed) {
                EXPECT_TRUE(failed.contains(value.name)) << name;
                EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const QString& c) { return c.isEmpty(); }))
                    << "a value in the cell of " << name << ", which could not be read";
                EXPECT_EQ(origin, ValueOrigin::ReadFailed) << name;
                EXPECT_TRUE(op.console.contains(QStringLiteral("Error reading parameter ") + value.name)) << name;
            } else {
                EXPECT_FALSE(outcome.has_value()) << name << ": " << outcomeName(outcome);
                EXPECT_EQ(result.outcome, CommandOutcome::PortFailed) << name << " was neither read nor named";
                EXPECT_EQ(cells, cellsOf(before, value)) << name;
                EXPECT_EQ(origin, before.grid(value.section).origin(value.row)) << name;
            }
        }
    }

    void runReadAll(ReadMode mode)
    {
        ASSERT_NO_FATAL_FAILURE(startFaultyReader(demoTag()));
        ctx().readMode = mode;
        const Dashboard before = staleDashboard();
        dashboard.grids = before.grids;
        const CommandResult result = readAllSectionsCommand(ctx());
        expectReadValuesRightOrNamed(result, before);
        expectToldAndClosed(result);
        expectOutcomeShown(result, kReadDone);
    }

    // Every value is on the tag as written, or the result names it as not written or possibly
    // incomplete. Written is on the tag; not written left the tag as it was; a command
    // stopped by its port left the values it never reached as they were.
    void expectTagWrittenOrNamed(const CommandResult& result, const TagMemory& before, const TagMemory& after)
    {
        const TagMemory asWritten = demoAsWritten();
        for (const ValueSlot& value : allValues()) {
            const std::string name = value.name.toStdString();
            const std::optional<ValueOutcome> outcome = outcomeOf(result, value.name);
            // NS counts the writing cycles: the tag itself sets it after its reset.
            const bool counted = value.index == piNS;
            const QByteArray onTag = valueOnTag(after, value);
            if (outcome == ValueOutcome::Written) {
                if (!counted) {
                    EXPECT_EQ(onTag, valueOnTag(asWritten, value)) << name << " is reported written but not on the tag";
                }
            } else if (outcome == ValueOutcome::NotWritten) {
                if (!counted) {
                    EXPECT_EQ(onTag, valueOnTag(before, value)) << name << " is reported not written but changed";
                }
            } else if (outcome != ValueOutcome::MayBeIncomplete) {
                EXPECT_FALSE(outcome.has_value()) << name << ": " << outcomeName(outcome);
                EXPECT_EQ(result.outcome, CommandOutcome::PortFailed) << name << " was neither written nor named";
                if (!counted) {
                    EXPECT_EQ(onTag, valueOnTag(before, value)) << name << " changed though never written";
                }
            }
        }
    }

    void runWriteAll()
    {
        const TagMemory before = invertedDemoTag();
        ASSERT_NO_FATAL_FAILURE(startFaultyReader(before));
        dashboard.grids = demoDashboard().grids;
        const CommandResult result = writeAllSectionsCommand(ctx());
        expectToldAndClosed(result);
        expectOutcomeShown(result, kWriteDone);
        QStringList incompleteLines;
        for (const QString& name : result.names(ValueOutcome::MayBeIncomplete))
            incompleteLines.append(QStringLiteral("WRITE INCOMPLETE: %1 may be incomplete on the tag").arg(name));
        QStringList consoleIncomplete;
        for (const QString& line : op.console)
            if (line.startsWith(QLatin1String("WRITE INCOMPLETE: ")))
                consoleIncomplete.append(line);
        EXPECT_EQ(consoleIncomplete, incompleteLines);
        sim.stop();
        expectTagWrittenOrNamed(result, before, savedTag());
    }

private:
    std::unique_ptr<DyingLine> line_;
};

TEST_P(FaultMatrix, OperatorIsToldAndNothingIsSilentlyWrong)
{
    switch (command()) {
    case Command::Identification:
        runIdentification();
        break;
    case Command::ReadAll:
        runReadAll(ReadMode::PerParameter);
        break;
    case Command::ReadAllInBlocks:
        runReadAll(ReadMode::Blocks);
        break;
    case Command::WriteAll:
        runWriteAll();
        break;
    }
}

using CounterReset = ReaderFixture;

// A counter reset the reader did not acknowledge may not have happened: the write names it;
// one the reader refused did not happen.
TEST_F(CounterReset, UnacknowledgedIsNamedIncomplete)
{
    // Request 6, after the baud-rate query, the open bracket, the tag's presence, the read of
    // CL for the backup and the tag's confirmation after it, is the reset of CL. A tag gone at
    // the confirmation stops the write before the reset; a reset answered "TAG not present" may
    // have been carried out.
    const struct {
        const char* fault;
        ValueOutcome outcome;
        const char* status;
    } cases[] = {
        {"silence:6", ValueOutcome::MayBeIncomplete, "1 value may be incomplete on the tag: CL"},
        {"tag-leaves:4", ValueOutcome::NotWritten, "The write stopped before its first frame: tag E00401508C3D27 left the field."},
        {"tag-leaves:5", ValueOutcome::MayBeIncomplete, "1 value may be incomplete on the tag: CL"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(startReader(demoTag(), {"--fault", c.fault}));
        selectRow(snMainData, rowOf(piCL));
        const CommandResult result = writeParameterCommand(ctx());
        EXPECT_EQ(result.names(c.outcome), QStringList{"CL"}) << c.fault;
        EXPECT_EQ(op.console.contains(QStringLiteral("WRITE INCOMPLETE: CL may be incomplete on the tag")),
                  c.outcome == ValueOutcome::MayBeIncomplete) << c.fault;
        EXPECT_EQ(op.status(spOutcome), QString::fromLatin1(c.status)) << c.fault;
    }
}

// Each fault hits a command once early (identification: its presence request; the others a
// request mid-section; in blocks the block of bank 1 from 128, which 21 values share) and again
// every so many requests after, on an instant reader.
int firstHit(Command command)
{
    switch (command) {
    case Command::Identification:
        return 3;
    case Command::ReadAllInBlocks:
        return 5;
    case Command::ReadAll:
    case Command::WriteAll:
        break;
    }
    return 7;
}

std::vector<MatrixCase> faultCases()
{
    std::vector<MatrixCase> cases;
    for (const Command command : {Command::Identification, Command::ReadAll, Command::ReadAllInBlocks,
                                  Command::WriteAll}) {
        const int hit = firstHit(command);
        for (const FaultSpec& fault : kFaults) {
            MatrixCase c{command, fault.fault, hit};
            // The tag leaves after N requests: request N+1 is the first without it.
            if (fault.fault == Fault::TagLeaves)
                c.every = hit - 1;
            if (fault.fault == Fault::Late)
                c.holdMs = requestWaitMs(command, c.pacing) + 300;
            cases.push_back(c);
        }
    }
    return cases;
}

std::string paramName(const ::testing::TestParamInfo<MatrixCase>& info)
{
    return caseName(info.param);
}

INSTANTIATE_TEST_SUITE_P(FaultsByCommand, FaultMatrix, ::testing::ValuesIn(faultCases()), paramName);

} // namespace
} // namespace korvane
