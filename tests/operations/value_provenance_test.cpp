#include "operations/reader_fixture.h"
#include "commands/writing.h"

namespace korvane {
namespace {

using ValueProvenance = ReaderFixture;

QString linkText()
{
    QString text;
    for (int i = 0; i < 192; ++i)
        text.append(QChar('A' + i % 26));
    return text;
}

// Link's second chunk goes unanswered: the cell is a failed read, never its first 64
// characters, and a later write leaves the tag's Link as it was.
TEST_F(ValueProvenance, LinkWithAFailedChunkIsAFailedReadThatNoWriteSends)
{
    TagMemory memory;
    memory.write(1, 1, 194, linkText().left(128).toLatin1());
    memory.write(1, 1, 386, linkText().mid(128).toLatin1());
    // Requests: 1 baud-rate query, 2 open bracket, 3 the tag's presence, 4 and 5 Link's first
    // two chunks.
    ASSERT_NO_FATAL_FAILURE(startReader(memory, {"--fault", "silence:5"}));
    selectRow(snMainData, rowOf(piLink));

    const CommandResult read = readParameterCommand(ctx());
    EXPECT_EQ(read.failedNames(), QStringList{"Link"});
    EXPECT_EQ(dashboard.grid(snMainData).text(rowOf(piLink), 1), QString());
    EXPECT_EQ(dashboard.grid(snMainData).origin(rowOf(piLink)), ValueOrigin::ReadFailed);
    EXPECT_EQ(op.origins.value({snMainData, rowOf(piLink)}), ValueOrigin::ReadFailed);

    const CommandResult write = writeParameterCommand(ctx());
    EXPECT_EQ(write.names(ValueOutcome::Skipped), QStringList{"Link"});
    EXPECT_FALSE(write.succeeded());
    EXPECT_TRUE(op.console.contains("SKIPPED: Link was not written, its read had failed"));
    EXPECT_EQ(op.status(spOutcome), "1 value was not written because its read had failed: Link");
    EXPECT_EQ(bankHex(savedTag(), 1, 194, 64), QString::fromLatin1(linkText().left(64).toLatin1().toHex().toUpper()));

    // Once the operator has typed a value, it is written (on a line without faults).
    sim.stop();
    ASSERT_NO_FATAL_FAILURE(startReader(savedTag()));
    dashboard.grid(snMainData).setText(rowOf(piLink), 1, QStringLiteral("edited"));
    dashboard.grid(snMainData).setOrigin(rowOf(piLink), ValueOrigin::Edited);
    EXPECT_TRUE(writeParameterCommand(ctx()).succeeded());
    EXPECT_EQ(bankHex(savedTag(), 1, 194, 6), QStringLiteral("656469746564"));
}

// A slow EEPROM tag takes longer than the exchange wait to store a 64-byte chunk: a
// reader-paced write waits for its acknowledgement.
TEST_F(ValueProvenance, PacedWriteWaitsForASlowTag)
{
    ASSERT_NO_FATAL_FAILURE(startReader(TagMemory(), {"--profile", "eeprom", "--wire"}));
    selectRow(snMainData, rowOf(piLink));
    dashboard.grid(snMainData).setText(rowOf(piLink), 1, linkText());
    const CommandResult result = writeParameterCommand(ctx());
    EXPECT_EQ(result.names(ValueOutcome::Written), QStringList{"Link"});
    EXPECT_EQ(op.status(spOutcome), "DONE: a reading is recommended to check data consistency");
    EXPECT_EQ(bankHex(savedTag(), 1, 386, 64), QString::fromLatin1(linkText().mid(128).toLatin1().toHex().toUpper()));
}


// A text the operator's check refused stays in its cell but never reaches the tag: the write
// names it and does not say DONE.
TEST_F(ValueProvenance, RefusedTextIsNamedAndNeverWritten)
{
    ASSERT_NO_FATAL_FAILURE(startReader(TagMemory()));
    const struct {
        int section;
        int row;
        QVector<QString> cells;
        const char* name;
        int bank;
        int offset;
    } cases[] = {
        {snMainData, rowOf(piN), {QStringLiteral("bad:name")}, "N", 1, 0},
        {snPartList, 3, {QStringLiteral("P-3"), QStringLiteral("2"), QStringLiteral("ZZ")}, "D3", 3, 48},
    };
    for (const auto& c : cases) {
        op.clear();
        Grid& grid = dashboard.grid(c.section);
        for (int column = 0; column < c.cells.size(); ++column)
            grid.setText(c.row, column + 1, c.cells[column]);
        grid.setOrigin(c.row, ValueOrigin::Refused);
        selectRow(c.section, c.row);

        const CommandResult result = writeParameterCommand(ctx());

        EXPECT_EQ(result.names(ValueOutcome::NotWritten), QStringList{c.name});
        EXPECT_TRUE(op.console.contains(QStringLiteral("NOT WRITTEN: %1 was refused by its check").arg(c.name)))
            << op.consoleText().toStdString();
        EXPECT_EQ(op.status(spOutcome), QStringLiteral("1 value was not written: %1").arg(c.name));
        EXPECT_FALSE(op.outcomeHistory.contains(kWriteDone));
        EXPECT_EQ(grid.origin(c.row), ValueOrigin::Refused);
        EXPECT_EQ(bankHex(savedTag(), c.bank, c.offset, 4), QStringLiteral("00000000")) << c.name;
    }
}

// Rows written and acknowledged are no longer pending; a counter reset marks its row only when
// the cell shows the 0 the tag now holds.
TEST_F(ValueProvenance, AcknowledgedRowsAreMarkedWritten)
{
    ASSERT_NO_FATAL_FAILURE(startReader(TagMemory()));
    Grid& main = dashboard.grid(snMainData);
    main.setText(rowOf(piN), 1, QStringLiteral("Shaft"));
    main.setText(rowOf(piCL), 1, QStringLiteral("0"));
    main.setText(rowOf(piNS), 1, QStringLiteral("12"));
    main.setText(rowOf(piM), 1, QStringLiteral("bad"));
    dashboard.grid(snPartList).setText(2, 1, QStringLiteral("P-2"));
    dashboard.grid(snPartList).setText(2, 2, QStringLiteral("4"));
    dashboard.grid(snPartList).setText(2, 3, QStringLiteral("B"));
    const struct {
        DashboardRow row;
        ValueOrigin origin;
    } cases[] = {
        {{snMainData, rowOf(piN)}, ValueOrigin::Written},
        {{snMainData, rowOf(piCL)}, ValueOrigin::Written},
        {{snMainData, rowOf(piNS)}, ValueOrigin::Edited},
        {{snMainData, rowOf(piM)}, ValueOrigin::Edited},
        {{snPartList, 2}, ValueOrigin::Written},
        {{snPartList, 5}, ValueOrigin::Written},
    };
    QVector<DashboardRow> rows;
    for (const auto& c : cases) {
        dashboard.grid(c.row.section).setOrigin(c.row.row, ValueOrigin::Edited);
        rows.append(c.row);
    }

    writeRowsCommand(ctx(), rows);

    for (const auto& c : cases) {
        EXPECT_EQ(dashboard.grid(c.row.section).origin(c.row.row), c.origin) << c.row.section << "/" << c.row.row;
        EXPECT_EQ(op.origins.value({c.row.section, c.row.row}, ValueOrigin::Edited), c.origin)
            << c.row.section << "/" << c.row.row;
    }
}

} // namespace
} // namespace korvane
