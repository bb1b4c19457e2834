/*
 * Drives read commands against the simulated reader and checks how faults are reported: a missing
 * tag, a corrupted reply in mid-section, and an operator cancel between rows or between blocks.
 * ReaderFaults reuses ReaderFixture, while the cancel tests use their own fixture, CancelledRead,
 * whose CancellingOperator holds the link it cancels through. Each test inspects grid cells and
 * origins, console lines, operator messages, the outcome status and the returned CommandResult.
 */
#include "operations/reader_fixture.h"

namespace korvane {
namespace {

using ReaderFaults = ReaderFixture;

// A tag image marked not present, so every read in these tests fails against it.
TagMemory absentTag()
{
    TagMemory memory;
    memory.setPresent(false);
    return memory;
}

// A value that could not be read is a marked, empty cell of every kind, named as failed.
TEST_F(ReaderFaults, NoTagMarksTheCellAsAFailedRead)
{
    ASSERT_NO_FATAL_FAILURE(startReader(absentTag()));
    for (const ParameterIndex index : {piN, piDV, piM, piCL}) {
        // Clearing per parameter makes the one-message and {0, 100} progress checks cover this
        // read alone.
        op.clear();
        selectRow(snMainData, rowOf(index));
        // Seeding "old" shows that the failed read empties the cell rather than leaving it
        // untouched.
        dashboard.grid(snMainData).setText(rowOf(index), 1, QStringLiteral("old"));
        const CommandResult result = readParameterCommand(ctx());
        const QString code = QLatin1String(parameterDef(index).code);
        EXPECT_EQ(dashboard.grid(snMainData).text(rowOf(index), 1), QString()) << code.toStdString();
        EXPECT_EQ(dashboard.grid(snMainData).origin(rowOf(index)), ValueOrigin::ReadFailed) << code.toStdString();
        EXPECT_TRUE(op.console.contains(QStringLiteral("Error reading parameter ") + code)) << code.toStdString();
        EXPECT_EQ(op.messages.size(), 1);
        EXPECT_EQ(result.failedNames(), QStringList{code});
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(op.status(spOutcome), QStringLiteral("1 value could not be read: ") + code);
        EXPECT_EQ(op.progress, (QList<int>{0, 100}));
    }
}

TEST_F(ReaderFaults, NoTagRetriesAPartListEntryFiveTimesThenEmptiesIt)
{
    ASSERT_NO_FATAL_FAILURE(startReader(absentTag()));
    selectRow(snPartList, 7);
    for (int column = 1; column <= 3; ++column)
        dashboard.grid(snPartList).setText(7, column, QStringLiteral("old"));

    const CommandResult result = readParameterCommand(ctx());

    QStringList expected;
    for (int attempt = 1; attempt <= 5; ++attempt)
        expected.append(QStringLiteral("RETRY ATTEMPT %1 (max 5)").arg(attempt));
    expected.append(QStringLiteral("Error reading parameter D7"));
    // Only RETRY and Error lines are kept, in order, so other console output cannot break the
    // comparison.
    QStringList logged;
    for (const QString& line : op.console)
        if (line.startsWith(QLatin1String("RETRY")) || line.startsWith(QLatin1String("Error")))
            logged.append(line);
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(op.messages.size(), 6);
    for (int column = 1; column <= 3; ++column)
        EXPECT_TRUE(dashboard.grid(snPartList).text(7, column).isEmpty());
    EXPECT_EQ(dashboard.grid(snPartList).origin(7), ValueOrigin::ReadFailed);
    EXPECT_EQ(result.failedNames(), QStringList{"D7"});
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("1 value could not be read: D7"));
}

TEST_F(ReaderFaults, ReaderErrorInTheMiddleOfASectionLetsTheSectionGoOn)
{
    // For k = 0 the bytes 01 00 go to offset 164, and for k = 8 the bytes 09 00 go to offset 180.
    TagMemory memory;
    // Jx .. RJ3 hold the stored integers 1 .. 9.
    for (int k = 0; k < 9; ++k)
        memory.write(1, 1, std::uint32_t(164 + 2 * k), QByteArray::fromHex(QByteArray::number(k + 1, 16).rightJustified(2, '0') + "00"));
    // Request 5 after connecting is the second row's read (bracket open is request 2, the
    // tag's presence 3).
    ASSERT_NO_FATAL_FAILURE(startReader(memory, {"--fault", "bad-crc:5"}));
    dashboard.activeSection = snMassProperties;

    const CommandResult result = readSectionCommand(ctx());

    const Grid& grid = dashboard.grid(snMassProperties);
    QStringList failedCodes;
    int failed = 0;
    int filledAfterFailure = 0;
    // Row 0 holds no parameter, in line with rowOf, which counts rows from 1.
    for (int row = 1; row < grid.rowCount(); ++row) {
        const ParameterIndex index = grid.rowTag(row);
        const QString code = QLatin1String(parameterDef(index).code);
        if (grid.text(row, 1).isEmpty()) {
            ++failed;
            failedCodes.append(code);
            EXPECT_EQ(grid.origin(row), ValueOrigin::ReadFailed) << code.toStdString();
            EXPECT_TRUE(op.console.contains(QStringLiteral("Error reading parameter ") + code)) << code.toStdString();
        } else if (failed > 0) {
            ++filledAfterFailure;
        }
    }
    EXPECT_GE(failed, 1);
    EXPECT_GE(filledAfterFailure, 1);
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("0.1"));
    // The size check comes first, so messages[0] is read only when a message exists.
    EXPECT_TRUE(op.messages.size() >= 1 && op.messages[0].text == QStringLiteral("Communication error: wrong CRC!"));
    EXPECT_EQ(result.failedNames(), failedCodes);
    // endsWith, because the leading count depends on how many rows failed.
    EXPECT_TRUE(op.status(spOutcome).endsWith(QStringLiteral("could not be read: ") + failedCodes.join(", ")));
    EXPECT_EQ(op.progress.back(), 100);
}

// Asks to stop when a cell of row cancelAtRow changes, or when the tool writes cancelAtFrame
// (that exchange itself still runs).
class CancellingOperator : public RecordingOperator {
public:
    // The link to cancel through; while it is null, neither override cancels.
    ReaderLink* link = nullptr;
    int cancelAtRow = 0;
    QString cancelAtFrame;
    void cellTextChanged(int section, int row, int column, const QString& text) override
    {
        RecordingOperator::cellTextChanged(section, row, column, text);
        if (row == cancelAtRow && link)
            link->requestCancel();
    }
    void appendConsole(const QString& line) override
    {
        RecordingOperator::appendConsole(line);
        // Only a console line equal to the whole frame text triggers the cancel.
        if (link && !cancelAtFrame.isEmpty() && line == QStringLiteral("data string: ") + cancelAtFrame)
            link->requestCancel();
    }
};

// A read command against an empty tag, with an operator who asks to stop.
class CancelledRead : public ::testing::Test {
protected:
    void start(ReadMode mode)
    {
        // ASSERT_TRUE leaves only start itself, so callers wrap start in ASSERT_NO_FATAL_FAILURE
        // to stop the test.
        ASSERT_TRUE(sim.startWithTag(TagMemory(), {"--profile", "instant"}));
        ctx.readMode = mode;
        connectReader(link, op, sim.portPath());
        // Set after connecting, so output during connection cannot trigger a cancel.
        op.link = &link;
    }

    SimulatedReader sim;
    SerialPortLink port;
    CancellingOperator op;
    // Members are built in declaration order: link needs port and op, and ctx needs link, op,
    // dashboard and tag, so both must stay below those.
    ReaderLink link{port, op};
    Dashboard dashboard = makeDashboard();
    TagIdentity tag;
    CommandContext ctx{link, op, dashboard, tag};
};

// In blocks, D3 needs the first two blocks; D4, in the second, is not read either.
class CancelBetweenRows : public CancelledRead, public ::testing::WithParamInterface<ReadMode> {};

TEST_P(CancelBetweenRows, StopsTheReadAndClosesTheBracket)
{
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
    // The cancel fires as a cell of row 3, D3, changes.
    op.cancelAtRow = 3;
    dashboard.activeSection = snPartList;

    readSectionCommand(ctx);

    EXPECT_EQ(op.status(spOutcome), QStringLiteral("CANCELLED"));
    EXPECT_FALSE(op.consoleText().contains(QStringLiteral("Parameter D4:")));
    // The close bracket follows the last entry read.
    const qsizetype lastEntry = op.consoleText().indexOf(QStringLiteral("Parameter D3:"));
    ASSERT_GE(lastEntry, 0);
    // Searching from D3's position counts only a close bracket logged after the last entry.
    EXPECT_GT(op.consoleText().indexOf(QStringLiteral("2FFF781000000100"), lastEntry), lastEntry);
}

// The name generator labels each instance by its read mode.
INSTANTIATE_TEST_SUITE_P(ReadModes, CancelBetweenRows, ::testing::Values(ReadMode::PerParameter, ReadMode::Blocks),
                         [](const auto& info) { return info.param == ReadMode::Blocks ? "Blocks" : "PerParameter"; });

// DU lies in the second and third block of bank 1: a cancel between them stops the command as
// between two rows, and DU stays as it was, neither read nor failed.
TEST_F(CancelledRead, BetweenTwoBlocksOfOneValueLeavesItAsItWas)
{
    // Seeded before start, so DU's cell must still show this text afterwards.
    dashboard.grid(snMainData).setText(2, 1, QStringLiteral("earlier"));
    ASSERT_NO_FATAL_FAILURE(start(ReadMode::Blocks));
    // The cancel is requested when this block's frame is logged; that exchange still runs, and the
    // command stops before the next block DU needs.
    op.cancelAtFrame = QString::fromLatin1(buildReadFrame(1, 1, 64, 64));

    const CommandResult result = readSectionCommand(ctx);

    EXPECT_EQ(result.outcome, CommandOutcome::Cancelled);
    EXPECT_EQ(result.names(ValueOutcome::Read), QStringList{"N"});
    EXPECT_TRUE(result.failedNames().isEmpty());
    EXPECT_EQ(dashboard.grid(snMainData).text(2, 1), QStringLiteral("earlier"));
    EXPECT_EQ(dashboard.grid(snMainData).origin(2), ValueOrigin::None);
    EXPECT_FALSE(op.consoleText().contains(QStringLiteral("parameter DU")));
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("CANCELLED"));
    // The next frame after that block's is the close bracket.
    const qsizetype block = op.console.lastIndexOf(QStringLiteral("data string: ") + op.cancelAtFrame);
    const qsizetype next = op.console.indexOf(QStringLiteral("\r\nWRITING DATA"), block);
    ASSERT_GT(next, block);
    // value() returns an empty string past the end of the list, so a missing line fails the check
    // instead of crashing.
    EXPECT_EQ(op.console.value(next + 1), QStringLiteral("data string: ") + QString::fromLatin1(frames::bracketClose));
}

} // namespace
} // namespace korvane
