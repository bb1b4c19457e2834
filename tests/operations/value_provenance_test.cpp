#include "operations/reader_fixture.h"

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

} // namespace
} // namespace korvane
