// Identification, Read ALL and Write ALL against every fault of the simulated reader and a
// port that disappears: what the operator is told, what the grids and the tag hold afterwards.
#include "operations/reader_fixture.h"
#include "sim/demo_tag.h"
#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <algorithm>

namespace korvane {
namespace {

enum class Command { Identification, ReadAll, WriteAll };
enum class Fault { Silence, BadCrc, Late, Split, Garbage, TagLeaves, PortGone };

const QString kWrongCrcBox = QStringLiteral("Communication error: wrong CRC!");
const QString kNoTagBox = QStringLiteral("Communication error: TAG not present!");
const QString kPortBoxStart = QStringLiteral("The command was stopped: the reader's port failed.\r\n");
const QString kTagNotFoundBox = QStringLiteral("READING TAG ERROR\r\nPlease check the presence of the TAG");
const QString kEmptyAnswerTrace = QStringLiteral("Error: empty response! Please retry!");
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

// The request the fault first hits, counted from connecting (request 1 is the baud-rate
// query, 2 the open bracket): the tag presence request, or a read or write mid-section.
int hitRequest(Command command)
{
    return command == Command::Identification ? 3 : 7;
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

// What a read that got nothing shows in a cell of this parameter's kind.
QString emptyReadText(ParameterIndex index)
{
    try {
        return decodeParameterHex(index, QString());
    } catch (const ConversionError&) {
        return {};
    }
}

bool isNumber(ParameterIndex index)
{
    const ParameterKind kind = parameterDef(index).kind;
    return kind == pkUnsigned || kind == pkScaled || kind == pkCounter;
}

void showAllSections(Dashboard& dashboard)
{
    dashboard.sectionVisible = {true, true, true, true};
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
        connectReader(link, sim.portPath());
        readAllSectionsCommand(ctx);
        return dashboard;
    }();
    return read;
}

struct MatrixCase {
    Command command;
    Fault fault;
};

const char* commandName(Command command)
{
    static const char* const names[] = {"Identification", "ReadAll", "WriteAll"};
    return names[int(command)];
}

void PrintTo(const MatrixCase& c, std::ostream* out)
{
    *out << commandName(c.command) << " with " << faultInfo(c.fault).name;
}

class FaultMatrix : public ReaderFixture, public ::testing::WithParamInterface<MatrixCase> {
protected:
    const FaultSpec& fault() const { return faultInfo(GetParam().fault); }
    Command command() const { return GetParam().command; }

    void SetUp() override { showAllSections(dashboard); }

    void startFaultyReader(const TagMemory& memory)
    {
        const int hit = hitRequest(command());
        if (fault().fault == Fault::PortGone) {
            line_ = std::make_unique<DyingLine>(port, sim, hit);
            startReaderThrough(*line_, memory);
            return;
        }
        // The tag leaves after N requests: request N+1 is the first without it.
        const int every = fault().fault == Fault::TagLeaves ? hit - 1 : hit;
        startReader(memory, {"--fault", QStringLiteral("%1:%2").arg(fault().simKind).arg(every)});
    }

    bool portGone() const { return fault().fault == Fault::PortGone; }

    // The last frame the tool wrote, as its trace shows it.
    QString lastFrameWritten() const
    {
        const qsizetype at = op.console.lastIndexOf(QStringLiteral("\r\nWRITING DATA"));
        return at >= 0 && at + 1 < op.console.size() ? op.console.at(at + 1) : QString();
    }

    bool boxShown(const QString& text) const
    {
        return std::any_of(op.messages.begin(), op.messages.end(), [&](const auto& m) { return m.text == text; });
    }

    // Every failure reached the operator; the command closed as it should for its port.
    void expectToldAndClosed(const QString& closingText)
    {
        if (portGone()) {
            EXPECT_EQ(op.status(spOutcome), QStringLiteral("PORT ERROR"));
            EXPECT_TRUE(std::any_of(op.messages.begin(), op.messages.end(),
                                    [](const auto& m) { return m.text.startsWith(kPortBoxStart); }));
            return;
        }
        if (!fault().box.isEmpty()) {
            EXPECT_TRUE(boxShown(fault().box)) << fault().box.toStdString();
        }
        if (fault().failsExchange && fault().box.isEmpty()) {
            EXPECT_TRUE(op.console.contains(kEmptyAnswerTrace));
        }
        EXPECT_EQ(lastFrameWritten(), QStringLiteral("data string: ") + QString::fromLatin1(frames::bracketClose));
        EXPECT_EQ(op.status(spOutcome), closingText);
    }

    void runIdentification()
    {
        ASSERT_NO_FATAL_FAILURE(startFaultyReader(demoTag()));
        const bool identified = identifyTag(ctx()).succeeded();
        const TagMemory demo = demoTag();
        if (!fault().failsExchange) {
            EXPECT_TRUE(identified);
            EXPECT_EQ(tag.tagUIdStr, QString::fromLatin1(demo.uid()));
            EXPECT_TRUE(boxShown(QStringLiteral("TAG CORRECTLY IDENTIFIED\r\nUID ") + QString::fromLatin1(demo.uid())));
            EXPECT_EQ(lastFrameWritten(), QStringLiteral("data string: ") + QString::fromLatin1(frames::bracketClose));
            return;
        }
        EXPECT_FALSE(identified);
        EXPECT_TRUE(tag.tagUIdStr.isEmpty());
        if (!portGone()) {
            EXPECT_EQ(op.messages.back().text, kTagNotFoundBox);
            EXPECT_EQ(op.status(spTag), QStringLiteral("TAG UID: ?"));
        }
        expectToldAndClosed(statusText(rsNoTag));
    }

    // Every cell holds the tag's value, or shows an empty read that the operator was told of.
    int expectReadCellsRightOrReported()
    {
        int failed = 0;
        const Dashboard& demo = demoDashboard();
        for (int section = snMainData; section <= snGeomProperties; ++section) {
            const QVector<ParameterIndex> members = sectionMembers(section);
            for (int row = 1; row <= int(members.size()); ++row) {
                const ParameterIndex index = members.at(row - 1);
                const QString code = QLatin1String(parameterDef(index).code);
                const QString cell = dashboard.grid(section).text(row, 1);
                if (cell == demo.grid(section).text(row, 1))
                    continue;
                ++failed;
                // A command stopped by the port leaves the rows it never reached as they were.
                if (portGone() && cell.isEmpty())
                    continue;
                EXPECT_EQ(cell, emptyReadText(index)) << "wrong value read for " << code.toStdString();
                if (isNumber(index) && !portGone()) {
                    EXPECT_TRUE(op.console.contains(QStringLiteral("Error reading parameter ") + code)) << code.toStdString();
                }
            }
        }
        for (int entry = 1; entry <= kPartListEntries; ++entry) {
            const Grid& grid = dashboard.grid(snPartList);
            if (grid.cells.value(entry) == demo.grid(snPartList).cells.value(entry))
                continue;
            ++failed;
            for (int column = 1; column <= 3; ++column)
                EXPECT_EQ(grid.text(entry, column), QString()) << "wrong entry read for D" << entry;
            if (!portGone()) {
                EXPECT_TRUE(op.console.contains(QStringLiteral("Error reading parameter D%1").arg(entry))) << entry;
            }
        }
        return failed;
    }

    void runReadAll()
    {
        ASSERT_NO_FATAL_FAILURE(startFaultyReader(demoTag()));
        readAllSectionsCommand(ctx());
        const int failed = expectReadCellsRightOrReported();
        EXPECT_EQ(failed > 0, fault().failsExchange) << failed << " cells not read";
        expectToldAndClosed(QStringLiteral("DONE"));
    }

    // The console named it as failed or incomplete.
    static bool named(const QStringList& console, const QString& name)
    {
        return console.contains(QStringLiteral("WRITE INCOMPLETE: %1 may be incomplete on the tag").arg(name))
            || console.contains(QStringLiteral("Error writing parameter %1").arg(name));
    }

    // Write Parameter's and Write Section's lines for a row: the command got as far as it.
    static bool attempted(const QStringList& console, const QString& name)
    {
        return std::any_of(console.begin(), console.end(), [&](const QString& line) {
            return line.startsWith(QStringLiteral("Parameter %1 = ").arg(name)) || line == QStringLiteral("Parameter ") + name
                || line == QStringLiteral("\r\nDeleting parameter ") + name;
        });
    }

    // Reads the tag back with a sound reader: each row holds what was written, or the write
    // named it, or the command stopped before it.
    void expectTagWrittenOrNamed(const QStringList& console, bool stopped)
    {
        sim.stop();
        const TagMemory written = savedTag();
        dashboard = makeDashboard();
        showAllSections(dashboard);
        ASSERT_NO_FATAL_FAILURE(startReader(written));
        readAllSectionsCommand(ctx());
        const Dashboard& demo = demoDashboard();
        const auto check = [&](const QString& name, bool asWritten) {
            if (!asWritten) {
                EXPECT_TRUE(named(console, name) || (stopped && !attempted(console, name)))
                    << name.toStdString() << " differs on the tag and was not reported";
            }
        };
        for (int section = snMainData; section <= snGeomProperties; ++section) {
            const QVector<ParameterIndex> members = sectionMembers(section);
            for (int row = 1; row <= int(members.size()); ++row) {
                const ParameterIndex index = members.at(row - 1);
                // NS counts the writes themselves; CL reads zero once reset.
                if (index == piNS)
                    continue;
                const QString expected = index == piCL ? QStringLiteral("0") : demo.grid(section).text(row, 1);
                check(QLatin1String(parameterDef(index).code), dashboard.grid(section).text(row, 1) == expected);
            }
        }
        for (int entry = 1; entry <= kPartListEntries; ++entry)
            check(QStringLiteral("D%1").arg(entry),
                  dashboard.grid(snPartList).cells.value(entry) == demo.grid(snPartList).cells.value(entry));
    }

    void runWriteAll()
    {
        // An empty tag, so that every value written differs from what it held.
        ASSERT_NO_FATAL_FAILURE(startFaultyReader(TagMemory()));
        const Dashboard values = demoDashboard();
        dashboard.grids = values.grids;
        writeAllSectionsCommand(ctx());
        expectToldAndClosed(kWriteDone);
        const QStringList console = op.console;
        expectTagWrittenOrNamed(console, portGone());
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
        runReadAll();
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
    // Request 3, after the baud-rate query and the open bracket, is the reset of CL.
    const struct {
        const char* fault;
        ValueOutcome outcome;
        const char* status;
    } cases[] = {
        {"silence:3", ValueOutcome::MayBeIncomplete, "1 value may be incomplete on the tag: CL"},
        {"tag-leaves:2", ValueOutcome::NotWritten, "1 value was not written: CL"},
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

std::vector<MatrixCase> allCases()
{
    std::vector<MatrixCase> cases;
    for (const Command command : {Command::Identification, Command::ReadAll, Command::WriteAll})
        for (const FaultSpec& fault : kFaults)
            cases.push_back({command, fault.fault});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<MatrixCase>& info)
{
    return std::string(commandName(info.param.command)) + faultInfo(info.param.fault).name;
}

INSTANTIATE_TEST_SUITE_P(FaultsByCommand, FaultMatrix, ::testing::ValuesIn(allCases()), caseName);

} // namespace
} // namespace korvane
