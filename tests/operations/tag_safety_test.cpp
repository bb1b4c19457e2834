// What every write does around its frames, against the simulated reader: the tag in the field
// against the values' own, the backup of what it overwrites, the audit trail; dump, restore and
// writing only the values that changed.
#include "safety/audit_trail.h"
#include "safety/data_folder.h"
#include "operations/reader_fixture.h"
#include "commands/tag_image_commands.h"
#include "safety/write_safety.h"
#include "sim/demo_tag.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMap>
#include <functional>

namespace korvane {
namespace {

const QString kOtherUid = QStringLiteral("E0040100000099");

// The image of every value of a tag and its counters, as a dump takes it.
TagImage imageOf(const TagMemory& memory)
{
    TagImage image;
    image.uid = QString::fromLatin1(memory.uid());
    for (const ByteRange& range : toolRanges())
        image.put(range, memory.bank(int(range.bank)).mid(int(range.offset), range.length));
    image.counterCL = memory.counter(TagMemory::counterCL);
    image.counterNS = memory.counter(TagMemory::counterNS);
    return image;
}

// The tag with every byte of its values inverted.
TagMemory spoilt(TagMemory memory)
{
    for (const ByteRange& range : toolRanges()) {
        QByteArray bytes = memory.bank(int(range.bank)).mid(int(range.offset), range.length);
        for (char& byte : bytes)
            byte = char(~byte);
        memory.write(range.area, range.bank, range.offset, bytes);
    }
    return memory;
}

TagMemory otherTag()
{
    TagMemory memory = demoTag();
    memory.setIdentity("A5", kOtherUid.toLatin1());
    return memory;
}

QStringList namesOf(const QVector<TagValue>& values)
{
    QStringList names;
    for (const TagValue& value : values)
        names.append(value.name);
    return names;
}

class TagSafety : public ReaderFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
        dashboard.sectionVisible = {true, true, true, true};
    }

    // The reader now serves another tag, or the one it saved, on a line without faults.
    void serve(const TagMemory& memory)
    {
        sim.stop();
        ASSERT_NO_FATAL_FAILURE(startReader(memory));
    }

    void setText(ParameterIndex index, const QString& text)
    {
        dashboard.grid(sectionOf(index)).setText(rowOf(index), 1, text);
        dashboard.grid(sectionOf(index)).setOrigin(rowOf(index), ValueOrigin::Edited);
    }

    // A fresh dashboard with the demo tag's values, read from the demo tag on the reader, or as
    // a file would put them: from no tag.
    void showDemoValues(bool read)
    {
        dashboard = makeDashboard();
        dashboard.sectionVisible = {true, true, true, true};
        ASSERT_NO_FATAL_FAILURE(startReader(demoTag()));
        ASSERT_TRUE(readAllSectionsCommand(ctx()).succeeded());
        if (!read)
            dashboard.tagKnowledge = {};
        op.clear();
    }

    // The requests of one kind ("E2" block read, "E3" block write) the trace shows since the
    // operator was last cleared.
    QStringList framesSent(const char* command) const
    {
        QStringList frames;
        for (qsizetype line = 1; line < op.console.size(); ++line) {
            const QString& text = op.console.at(line);
            if (op.console.at(line - 1) == QLatin1String("\r\nWRITING DATA") && text.startsWith(QLatin1String("data string: "))
                && text.mid(17, 2) == QLatin1String(command))
                frames.append(text.mid(13));
        }
        return frames;
    }

    QTemporaryDir data_;
};

TEST_F(TagSafety, DumpAndRestoreBringTheTagBackByteForByte)
{
    const TagMemory demo = demoTag();
    ASSERT_NO_FATAL_FAILURE(startReader(demo));
    TagImage image;
    ASSERT_TRUE(dumpTagCommand(ctx(), image).succeeded());
    EXPECT_EQ(image.uid, QString::fromLatin1(demo.uid()));
    EXPECT_EQ(image.type, QString::fromLatin1(demo.tagType()));
    EXPECT_EQ(image.ranges, imageOf(demo).ranges);
    EXPECT_EQ(image.counterCL, demo.counter(TagMemory::counterCL));
    EXPECT_EQ(image.counterNS, demo.counter(TagMemory::counterNS));

    const TagMemory spoiltDemo = spoilt(demo);
    ASSERT_NO_FATAL_FAILURE(serve(spoiltDemo));
    const CommandResult restored = restoreTagCommand(ctx(), image);
    EXPECT_TRUE(restored.succeeded()) << failureSummary(restored).join('\n').toStdString();
    EXPECT_EQ(op.status(spOutcome), QStringLiteral("VERIFY OK"));
    EXPECT_TRUE(op.consoleText().contains(QStringLiteral("COUNTERS NOT RESTORED")));
    sim.stop();
    const TagMemory after = savedTag();
    for (int bank = 1; bank <= TagMemory::kBankCount; ++bank)
        EXPECT_EQ(after.bank(bank), demo.bank(bank)) << "bank " << bank;
    EXPECT_EQ(after.counter(TagMemory::counterCL), spoiltDemo.counter(TagMemory::counterCL));

    // The restore is a write too: its backup holds the spoilt bytes it overwrote.
    QString error;
    const std::optional<TagImage> backup = loadTagImage(restored.backupPath, &error);
    ASSERT_TRUE(backup.has_value()) << error.toStdString();
    EXPECT_EQ(backup->ranges, imageOf(spoiltDemo).ranges);
    EXPECT_EQ(readAuditHistory().records.size(), allTagValues().size() - 2);
}

// Values read from one tag go to another only when the operator says so; values typed or
// imported belong to no tag and go anywhere.
TEST_F(TagSafety, AnotherTagIsWrittenOnlyWhenConfirmed)
{
    const struct {
        const char* name;
        bool readFromDemo;
        bool answer;
    } cases[] = {
        {"read, Cancel", true, false},
        {"read, OK", true, true},
        {"typed", false, false},
    };
    const QString massHex = bankHex(demoTag(), 1, 156, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showDemoValues(c.readFromDemo));
        setText(piM, QStringLiteral("12.34"));
        selectRow(snMainData, rowOf(piM));
        ASSERT_NO_FATAL_FAILURE(serve(otherTag()));
        op.queueAnswers({c.answer});

        const CommandResult result = writeParameterCommand(ctx());

        const bool written = c.answer || !c.readFromDemo;
        ASSERT_EQ(op.confirmations.size(), c.readFromDemo ? 1 : 0);
        if (c.readFromDemo) {
            EXPECT_EQ(op.confirmations[0].question, Question::OtherTag);
            EXPECT_EQ(op.confirmations[0].text, QStringLiteral("This is tag %1; the values were read from tag %2. "
                                                               "Write anyway?")
                                                    .arg(kOtherUid, QString::fromLatin1(demoTag().uid())));
        }
        EXPECT_EQ(result.otherTagRefused, !written);
        EXPECT_EQ(result.outcome, written ? CommandOutcome::Completed : CommandOutcome::Cancelled);
        // The refusal is the command's answer, said where the operator looks.
        if (!written)
            EXPECT_EQ(op.status(spOutcome), QStringLiteral("CANCELLED"));
        EXPECT_EQ(QFileInfo::exists(result.backupPath), written);
        EXPECT_EQ(readAuditHistory(kOtherUid).records.size(), c.answer ? 1 : qsizetype(c.readFromDemo ? 0 : 2));
        sim.stop();
        EXPECT_EQ(bankHex(savedTag(), 1, 156, 2), written ? QStringLiteral("D204") : massHex);
    }
}

// Each write keeps what it overwrites, from the read just before it or read for it, and
// records every value it wrote with what the tag held before.
TEST_F(TagSafety, EveryWriteLeavesItsBackupAndAuditRecords)
{
    const struct {
        const char* name;
        std::function<CommandResult(CommandContext&)> write;
        int section; // the active tab
        bool readFirst;
        QStringList names; // empty: every value
    } cases[] = {
        {"Write Parameter", writeParameterCommand, snMainData, true, {"M"}},
        {"Write Section", writeSectionCommand, snMassProperties, false, namesOf(allTagValues()).mid(13, 9)},
        {"Write ALL", writeAllSectionsCommand, snMainData, true, {}},
    };
    const TagImage demo = imageOf(demoTag());
    const QMap<QString, QString> edited = {{"M", "12.34"}, {"Jx", "1.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showDemoValues(c.readFirst));
        setText(piM, edited["M"]);
        setText(piJx, edited["Jx"]);
        selectRow(c.section, c.section == snMainData ? rowOf(piM) : 1);

        const CommandResult result = c.write(ctx());

        EXPECT_TRUE(result.succeeded()) << failureSummary(result).join('\n').toStdString();
        EXPECT_EQ(framesSent("E2").isEmpty(), c.readFirst) << "block reads for the backup";
        EXPECT_EQ(QFileInfo(result.backupPath).absolutePath(), backupFolder(demo.uid));
        QString error;
        const std::optional<TagImage> backup = loadTagImage(result.backupPath, &error);
        ASSERT_TRUE(backup.has_value()) << error.toStdString();
        const QStringList names = c.names.isEmpty() ? namesOf(allTagValues()) : c.names;
        QStringList recorded;
        for (const AuditRecord& record : readAuditHistory(demo.uid).records) {
            if (record.backup != result.backupPath)
                continue;
            recorded.append(record.parameter);
            EXPECT_EQ(record.outcome, QStringLiteral("written")) << record.parameter.toStdString();
            if (!edited.contains(record.parameter))
                continue;
            const TagValue value = *tagValueOf(sectionOf(record.parameter == "M" ? piM : piJx),
                                               rowOf(record.parameter == "M" ? piM : piJx));
            EXPECT_EQ(record.newValue, edited[record.parameter]);
            EXPECT_EQ(record.oldValue, valueTextOf(value, *demo.valueHex(value)));
        }
        EXPECT_EQ(recorded, names);
        for (const TagValue& value : allTagValues()) {
            if (names.contains(value.name)) {
                EXPECT_EQ(backup->valueHex(value), demo.valueHex(value)) << value.name.toStdString();
            }
        }
    }
}

// The tag leaves during Write ALL: the values already sent are on it, the others not; the
// backup taken before the first frame brings the tag back.
TEST_F(TagSafety, TagRemovedMidWriteLeavesABackupThatRestoresIt)
{
    ASSERT_NO_FATAL_FAILURE(showDemoValues(false));
    const TagMemory before = spoilt(demoTag());
    // 3 requests before the write's own (baud-rate query, open bracket, presence), 26 reads
    // for the backup: the tag leaves after the eleventh write.
    sim.stop();
    ASSERT_NO_FATAL_FAILURE(startReader(before, {"--fault", "tag-leaves:40"}));

    const CommandResult result = writeAllSectionsCommand(ctx());
    EXPECT_FALSE(result.names(ValueOutcome::Written).isEmpty());
    EXPECT_FALSE(result.names(ValueOutcome::NotWritten).isEmpty());
    EXPECT_FALSE(result.backupPath.isEmpty());
    sim.stop();
    EXPECT_NE(savedTag().bank(1), before.bank(1));

    QString error;
    const std::optional<TagImage> backup = loadTagImage(result.backupPath, &error);
    ASSERT_TRUE(backup.has_value()) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(serve(savedTag()));
    EXPECT_TRUE(restoreTagCommand(ctx(), *backup).succeeded()) << op.consoleText().toStdString();
    sim.stop();
    for (int bank = 1; bank <= TagMemory::kBankCount; ++bank)
        EXPECT_EQ(savedTag().bank(bank), before.bank(bank)) << "bank " << bank;
}

// One value edited: only its frame goes out, whether the tag's values are known from a read
// or read for the write; the counters are not reset.
TEST_F(TagSafety, OnlyChangedValuesAreSent)
{
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "after a read" : "typed values");
        ASSERT_NO_FATAL_FAILURE(showDemoValues(readFirst));
        setText(piM, QStringLiteral("12.34"));
        ctx().onlyChanged = true;

        const CommandResult result = writeAllSectionsCommand(ctx());

        EXPECT_TRUE(result.succeeded()) << failureSummary(result).join('\n').toStdString();
        EXPECT_EQ(result.names(ValueOutcome::Written), QStringList{"M"});
        EXPECT_EQ(result.names(ValueOutcome::Unchanged).size(), allTagValues().size() - 1);
        const QStringList writes = framesSent("E3");
        ASSERT_EQ(writes.size(), 1);
        EXPECT_TRUE(writes[0].contains(QStringLiteral("E30000013001009C0002D204"))) << writes[0].toStdString();
        EXPECT_TRUE(op.confirmations.isEmpty());
        EXPECT_TRUE(op.console.contains(QStringLiteral("ONLY CHANGED VALUES: 1 to write, %1 unchanged not written")
                                            .arg(allTagValues().size() - 1)));
        ctx().onlyChanged = false;
    }
}

// A write that cannot keep its backup, or open its audit trail for the intents, sends nothing.
TEST_F(TagSafety, BackupAndAuditTrailFailuresAreNamed)
{
    const struct {
        const char* name;
        QString blocked; // a file where a folder must go, or a folder where the trail must go
        bool folder;
        bool written;
        QString status;
    } cases[] = {
        {"backup", QStringLiteral("backups"), false, false,
         QStringLiteral("The backup of the tag's bytes could not be saved")},
        // Written ahead: without its intent on file no value is sent.
        {"audit trail", QStringLiteral("audit.jsonl"), true, false,
         QStringLiteral("The audit trail could not be opened (")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        const QString blocked = QDir(dataFolder()).filePath(c.blocked);
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(blocked));
        else
            ASSERT_TRUE(QFile(blocked).open(QIODevice::WriteOnly));
        dashboard = makeDashboard();
        ASSERT_NO_FATAL_FAILURE(startReader(demoTag()));
        setText(piM, QStringLiteral("12.34"));
        selectRow(snMainData, rowOf(piM));

        const CommandResult result = writeParameterCommand(ctx());

        EXPECT_FALSE(result.succeeded());
        EXPECT_TRUE(op.status(spOutcome).startsWith(c.status)) << op.status(spOutcome).toStdString();
        EXPECT_EQ(result.names(ValueOutcome::Written), c.written ? QStringList{"M"} : QStringList{});
        sim.stop();
        EXPECT_EQ(bankHex(savedTag(), 1, 156, 2), c.written ? QStringLiteral("D204") : bankHex(demoTag(), 1, 156, 2));
    }
}

} // namespace
} // namespace korvane
