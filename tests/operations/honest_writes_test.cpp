// What a write says of itself, against the simulated reader: a read-back that failed is "not
// verified", never a difference; a number stored rounded is named with what the tag holds; a
// section write sends only the cells someone touched; erasing a text the tag holds asks in the
// window and is named elsewhere.
#include "safety/audit_trail.h"
#include "operations/reader_fixture.h"
#include "commands/tag_layout.h"
#include "commands/writing.h"
#include "sim/demo_tag.h"

#include <QTemporaryDir>

namespace korvane {
namespace {

// A line that loses the first block read after a block write: the read-back never reaches
// the reader and gets no answer, as when the tag has left the field.
class LosingLink : public SerialLinkDecorator {
public:
    using SerialLinkDecorator::SerialLinkDecorator;
    void write(const QByteArray& bytes) override
    {
        wrote = wrote || bytes.mid(4, 2) == "E3";
        if (losing && wrote && bytes.mid(4, 2) == "E2") {
            losing = false;
            return;
        }
        inner_.write(bytes);
    }
    bool losing = true;
    bool wrote = false;
};

class HonestWrites : public ReaderFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
        dashboard.sectionVisible = {true, true, true, true};
    }

    void setText(ParameterIndex index, const QString& text, ValueOrigin origin = ValueOrigin::Edited)
    {
        dashboard.grid(sectionOf(index)).setText(rowOf(index), 1, text);
        dashboard.grid(sectionOf(index)).setOrigin(rowOf(index), origin);
    }

    QStringList blockWritesSent() const
    {
        QStringList frames;
        for (qsizetype line = 1; line < op.console.size(); ++line)
            if (op.console.at(line - 1) == QLatin1String("\r\nWRITING DATA")
                && op.console.at(line).startsWith(QLatin1String("data string: "))
                && op.console.at(line).mid(17, 2) == QLatin1String("E3"))
                frames.append(op.console.at(line));
        return frames;
    }

    QTemporaryDir data_;
};

// The tag leaves right after the write: its read-back fails. The value was written and
// acknowledged; whether it is on the tag is not known, and nothing says it differs.
TEST_F(HonestWrites, AReadBackThatFailedIsNotVerifiedNeverADifference)
{
    LosingLink losing(port);
    ASSERT_NO_FATAL_FAILURE(startReaderThrough(losing, demoTag()));
    setText(piM, QStringLiteral("12.34"));
    selectRow(snMainData, rowOf(piM));
    ctx().verifyAfterWrite = true;

    const CommandResult result = writeParameterCommand(ctx());

    EXPECT_EQ(result.names(ValueOutcome::Written), QStringList{"M"});
    EXPECT_EQ(result.notVerified, QStringList{"M"});
    EXPECT_TRUE(result.differing.isEmpty());
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("1 value was not verified: its read-back failed: M"));
    EXPECT_FALSE(op.consoleText().contains(QStringLiteral("differs")));
    const QVector<AuditRecord> records = readAuditHistory().records;
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().parameter, QStringLiteral("M"));
    EXPECT_EQ(records.last().outcome, QStringLiteral("not verified"));
}

// 1.015 goes to the tag as 1.02 (M's scale is 0.01): the result, the console, the audit trail
// and the cell say what the tag holds; a value stored as typed is not named.
TEST_F(HonestWrites, ANumberStoredRoundedIsNamedWithWhatTheTagHolds)
{
    ASSERT_NO_FATAL_FAILURE(startReader(demoTag()));
    setText(piM, QStringLiteral("1.015"));
    setText(piJx, QStringLiteral("1.5"));
    ctx().verifyAfterWrite = true;

    const CommandResult result =
        writeRowsCommand(ctx(), {{sectionOf(piM), rowOf(piM)}, {sectionOf(piJx), rowOf(piJx)}});

    EXPECT_TRUE(result.succeeded()) << failureSummary(result).join('\n').toStdString();
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("VERIFY OK"));
    ASSERT_EQ(result.storedAs.size(), 1);
    EXPECT_EQ(result.storedAs[0].first, QStringLiteral("M"));
    EXPECT_EQ(result.storedAs[0].second, QStringLiteral("1.02"));
    EXPECT_TRUE(op.console.contains(QStringLiteral("M stored as 1.02")));
    EXPECT_EQ(dashboard.grid(sectionOf(piM)).text(rowOf(piM), 1), QStringLiteral("1.02"));
    EXPECT_EQ(dashboard.grid(sectionOf(piJx)).text(rowOf(piJx), 1), QStringLiteral("1.5"));
    for (const AuditRecord& record : readAuditHistory().records) {
        if (record.parameter == QLatin1String("M")) {
            EXPECT_EQ(record.newValue, QStringLiteral("1.02"));
        }
    }
}

// A dashboard nobody read: Write ALL sends the one value typed and names the others; Write
// Section the same for its section.
TEST_F(HonestWrites, SectionWritesSendOnlyTouchedCells)
{
    ASSERT_NO_FATAL_FAILURE(startReader(demoTag()));
    setText(piM, QStringLiteral("12.34"));
    dashboard.grid(snPartList).setOrigin(5, ValueOrigin::Cleared);

    const CommandResult all = writeAllSectionsCommand(ctx());

    EXPECT_TRUE(all.succeeded()) << failureSummary(all).join('\n').toStdString();
    EXPECT_EQ(all.names(ValueOutcome::Written), (QStringList{"M", "D5"}));
    EXPECT_EQ(blockWritesSent().size(), 2);
    EXPECT_TRUE(op.confirmations.isEmpty()) << "an untouched counter is not reset";
    const QStringList untouched = all.names(ValueOutcome::Untouched);
    EXPECT_EQ(untouched.size(), allTagValues().size() - 2); // every other value, the counters too
    EXPECT_TRUE(untouched.contains("N") && untouched.contains("DU") && untouched.contains("D40"));
    EXPECT_EQ(failureSummary(all).last(),
              QStringLiteral("not written, never read or edited: %1").arg(untouched.join(QStringLiteral(", "))));
    EXPECT_TRUE(op.console.contains(failureSummary(all).last()));
    sim.stop();
    const TagMemory after = savedTag();
    EXPECT_EQ(after.bank(1).left(20), demoTag().bank(1).left(20)) << "N kept";
    EXPECT_EQ(after.bank(3).mid(4 * 24, 24), QByteArray(24, '\0')) << "D5 cleared";
}

// DU read from the tag and cleared: the window asks once, naming it; No writes nothing. The
// command-line tool does not ask: it writes and names what it erased.
TEST_F(HonestWrites, ErasingATextTheTagHoldsAsksInTheWindowAndIsNamed)
{
    const struct {
        const char* name;
        bool ask;
        QList<bool> answers;
        bool erased;
    } cases[] = {
        // Then the counters' questions, answered No.
        {"window, No", true, {false}, false},
        {"window, Yes", true, {true, false, false}, true},
        {"command-line tool", false, {false, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dashboard = makeDashboard();
        dashboard.sectionVisible = {true, true, true, true};
        sim.stop();
        ASSERT_NO_FATAL_FAILURE(startReader(demoTag()));
        ASSERT_TRUE(readAllSectionsCommand(ctx()).succeeded());
        op.clear();
        setText(piDU, QString(), ValueOrigin::Cleared);
        setText(piM, QStringLiteral("12.34"));
        dashboard.activeSection = snMainData;
        ctx().askBeforeErasing = c.ask;
        op.queueAnswers(c.answers);

        const CommandResult result = writeSectionCommand(ctx());

        ASSERT_EQ(op.confirmations.size(), c.answers.size());
        EXPECT_EQ(op.confirmations[0].question, c.ask ? Question::EraseValues : Question::CounterReset);
        if (c.ask) {
            EXPECT_EQ(op.confirmations[0].question, Question::EraseValues);
            EXPECT_EQ(op.confirmations[0].text, QStringLiteral("The tag holds DU; this write replaces them by empty "
                                                               "values, erasing them on the tag. Write anyway?"));
        }
        EXPECT_EQ(result.erased, c.erased ? QStringList{"DU"} : QStringList{});
        EXPECT_EQ(result.outcome, c.erased ? CommandOutcome::Completed : CommandOutcome::Cancelled);
        sim.stop();
        EXPECT_EQ(savedTag().bank(1).mid(20, 128) == QByteArray(128, '\0'), c.erased);
        ctx().askBeforeErasing = false;
    }
}

// Entry D1 holds bytes 22 and 23 beyond its code, quantity and edition; the write of the same
// entry from its cells replaces them by zeros, and says so.
TEST_F(HonestWrites, AnEntrysBytesBeyondItsCellsZeroedByAWriteAreNamed)
{
    TagMemory tag = demoTag();
    const int entryOffset = parameterDef(piD).offset;
    tag.write(TagMemory::kArea, std::uint32_t(parameterDef(piD).bank), std::uint32_t(entryOffset + 22), QByteArray("\x12\x34"));
    sim.stop();
    ASSERT_NO_FATAL_FAILURE(startReader(tag));
    ASSERT_TRUE(readAllSectionsCommand(ctx()).succeeded());
    dashboard.grid(snPartList).setOrigin(1, ValueOrigin::Edited);
    selectRow(snPartList, 1);

    const CommandResult result = writeParameterCommand(ctx());

    EXPECT_EQ(result.zeroedEntryBytes, QStringList{"D1"});
    EXPECT_TRUE(op.consoleText().contains(QStringLiteral("BYTES 22 AND 23 ZEROED: D1"))) << op.consoleText().toStdString();
    sim.stop();
    EXPECT_EQ(savedTag().bank(parameterDef(piD).bank).mid(entryOffset + 22, 2), QByteArray(2, '\0'));
}

} // namespace
} // namespace korvane
