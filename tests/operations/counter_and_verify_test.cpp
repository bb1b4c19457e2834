/*
 * Runs write commands against a simulated reader set up by ReaderFixture, then checks the console,
 * the status texts and the tag that was saved. A COUNTER value is reset to zero only when the
 * operator confirms. Verify-after-write goes through a link decorator that can alter the bytes the
 * tag keeps. A write that stops partway names the value that may be incomplete. A number too large
 * for its row is refused, and the tag's bytes stay as they were.
 */
#include "operations/reader_fixture.h"

namespace korvane {
namespace {

// The parameter is the operator's answer: true for OK, false for cancel.
class CounterReset : public ReaderFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(CounterReset, WritesOnlyAfterTheOperatorsOk)
{
    const bool confirmed = GetParam();
    TagMemory memory;
    // The counter starts at 1234, so a kept value and a reset value are told apart on the saved
    // tag.
    memory.setCounter(TagMemory::counterCL, 1234);
    ASSERT_NO_FATAL_FAILURE(startReader(memory));
    selectRow(snMainData, rowOf(piCL));
    // The cell shows 1234, yet a confirmed write must still put 0 on the tag, as the "Parameter CL
    // = 0" line shows.
    dashboard.grid(snMainData).setText(rowOf(piCL), 1, QStringLiteral("1234"));
    // One queued answer serves the single confirmation the command must ask for.
    op.queueAnswers({confirmed});

    writeParameterCommand(ctx());

    ASSERT_EQ(op.confirmations.size(), 1);
    EXPECT_EQ(op.confirmations[0].icon, MessageIcon::Warning);
    EXPECT_EQ(op.confirmations[0].title, QStringLiteral("COUNTER reset confirmation"));
    EXPECT_EQ(op.confirmations[0].text,
              QStringLiteral("Parameter of type COUNTER can only be set to ZERO\r\nDo you want to reset the parameter ?\r\n"
                             "CL (Working cycles)"));
    EXPECT_EQ(op.consoleText().contains(QStringLiteral("E000")), confirmed);
    EXPECT_EQ(op.console.contains(QStringLiteral("Parameter CL = 0")), confirmed);
    EXPECT_EQ(op.outcomeHistory.contains(QStringLiteral("Writing CL = 0")), confirmed);
    EXPECT_EQ(savedTag().counter(TagMemory::counterCL), confirmed ? 0U : 1234U);
    // The outcome status and the progress steps 0 then 100 are expected to be the same whether the
    // operator confirmed or cancelled.
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("DONE: a reading is recommended to check data consistency"));
    EXPECT_EQ(op.progress, (QList<int>{0, 100}));
}

INSTANTIATE_TEST_SUITE_P(OkAndCancel, CounterReset, ::testing::Bool());

// The tag keeps another byte than the one sent: the low digit of the first data byte of every
// block write reaches the simulated tag changed.
class ByteChangingLink : public SerialLinkDecorator {
public:
    using SerialLinkDecorator::SerialLinkDecorator;
    // Passes every frame through unless changing is set and characters 4 and 5 are "E3". In that
    // case it turns character 25 into '1' if it was '0', and into '0' otherwise. It then
    // recomputes the BCC at the second-to-last position over everything before it, so the frame
    // still checks out and the tag stores the changed byte instead of rejecting the frame.
    void write(const QByteArray& bytes) override
    {
        if (!changing || bytes.mid(4, 2) != "E3")
            return inner_.write(bytes);
        QByteArray changed = bytes;
        changed[25] = changed[25] == '0' ? '1' : '0';
        changed[changed.size() - 2] = computeBcc(changed.left(changed.size() - 2));
        inner_.write(changed);
    }
    bool changing = false;
};

class VerifyAfterWrite : public ReaderFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(VerifyAfterWrite, ReportsEveryParameterWhoseBytesDiffer)
{
    const bool tagChangesBytes = GetParam();
    ByteChangingLink serial(port);
    ASSERT_NO_FATAL_FAILURE(startReaderThrough(serial, TagMemory()));
    // Changing starts only after the reader is up, so the frames of connecting go through
    // unaltered.
    serial.changing = tagChangesBytes;
    dashboard.activeSection = snMassProperties;
    const Grid& grid = dashboard.grid(snMassProperties);
    // Row 0 is skipped; each later row gets 1.0 and is marked Edited so the section write includes
    // it.
    for (int row = 1; row < grid.rowCount(); ++row) {
        dashboard.grid(snMassProperties).setText(row, 1, QStringLiteral("1.0"));
        dashboard.grid(snMassProperties).setOrigin(row, ValueOrigin::Edited);
    }
    ctx().verifyAfterWrite = true;

    writeSectionCommand(ctx());

    QStringList differing;
    for (const QString& line : op.console)
        if (line.startsWith(QLatin1String("VERIFY:")))
            differing.append(line);
    if (tagChangesBytes) {
        // Nine VERIFY lines are expected, the first for Jx, and the outcome reports the same count
        // of nine.
        EXPECT_EQ(differing.size(), 9);
        EXPECT_EQ(differing.value(0), QStringLiteral("VERIFY: Jx differs on the tag"));
        EXPECT_EQ(op.status(spOutcome), QStringLiteral("VERIFY FAILED: 9 differences"));
    } else {
        EXPECT_TRUE(differing.isEmpty());
        EXPECT_EQ(op.status(spOutcome), QStringLiteral("VERIFY OK"));
    }
}

INSTANTIATE_TEST_SUITE_P(ChangedAndKept, VerifyAfterWrite, ::testing::Bool());

using WriteFailure = ReaderFixture;

TEST_F(WriteFailure, NamesWhatMayBeIncomplete)
{
    TagMemory memory;
    // Requests: 1 baud-rate query, 2 open bracket, 3 the tag's presence, 4 to 6 Link's bytes for
    // the backup, 7 its first chunk: the tag leaves before the second.
    ASSERT_NO_FATAL_FAILURE(startReader(memory, {"--fault", "tag-leaves:7"}));
    selectRow(snMainData, rowOf(piLink));
    // 192 characters fill Link's whole length, so the write spans several chunks and stopping
    // after the first leaves the value part-written.
    dashboard.grid(snMainData).setText(rowOf(piLink), 1, QString(192, QLatin1Char('L')));

    const CommandResult result = writeParameterCommand(ctx());

    EXPECT_TRUE(op.console.contains(QStringLiteral("WRITE INCOMPLETE: Link may be incomplete on the tag")))
        << op.consoleText().toStdString();
    EXPECT_EQ(result.names(ValueOutcome::MayBeIncomplete), QStringList{"Link"});
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("1 value may be incomplete on the tag: Link"));
}

TEST_F(WriteFailure, NumberBeyondTheRowsBytesIsRefusedNotWrapped)
{
    TagMemory memory;
    ASSERT_NO_FATAL_FAILURE(startReader(memory));
    selectRow(snMainData, rowOf(piM));
    // The expected result is an error line, with the two bytes at bank 1 offset 156 still 0000
    // rather than holding some wrapped form of 700.
    dashboard.grid(snMainData).setText(rowOf(piM), 1, QStringLiteral("700"));

    writeParameterCommand(ctx());

    EXPECT_TRUE(op.console.contains(QStringLiteral("Error writing parameter M"))) << op.consoleText().toStdString();
    EXPECT_EQ(bankHex(savedTag(), 1, 156, 2), QStringLiteral("0000"));
}

} // namespace
} // namespace korvane
