// Writes stopped by a signal at every point of their exchanges, against the simulated reader:
// the audit trail holds an intent before each value's first frame (what a SIGKILL would
// leave), and after a stop every value sent has its true outcome and nothing is left
// "interrupted".
#include "safety/audit_trail.h"
#include "safety/data_folder.h"
#include "operations/reader_fixture.h"
#include "commands/signal_stop.h"
#include "commands/tag_image_commands.h"
#include "commands/writing.h"
#include "sim/demo_tag.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <algorithm>
#include <functional>

namespace korvane {
namespace {

// The line to the reader, counting the requests from the first after connect: at request k
// it raises the signal before sending it, as a signal that arrives while the reader gets the
// request. At each block write it looks at the audit trail as a SIGKILL would leave it.
class InterruptingLink : public SerialLinkDecorator {
public:
    using SerialLinkDecorator::SerialLinkDecorator;

    void write(const QByteArray& bytes) override
    {
        ++requests;
        if (requests == signalAt)
            ::raise(SIGTERM);
        if (bytes.mid(4, 2) == "E3") {
            blockWrites.append(requests);
            const QByteArray last = lastAuditLine();
            const QJsonObject record = QJsonDocument::fromJson(last).object();
            if (record.value(QStringLiteral("outcome")).toString() != kAuditIntended)
                notAfterIntent.append(QStringLiteral("request %1 after \"%2\"").arg(requests).arg(QString::fromUtf8(last)));
            const QVector<AuditRecord> open = readAuditHistory().records;
            if (std::none_of(open.begin(), open.end(),
                             [](const AuditRecord& r) { return r.outcome == kAuditInterrupted; }))
                withoutOpenIntent.append(QStringLiteral("request %1").arg(requests));
        }
        inner_.write(bytes);
    }

    static QByteArray lastAuditLine()
    {
        QFile file(auditFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        return lines.isEmpty() ? QByteArray() : lines.last();
    }

    int requests = 0;
    int signalAt = 0; // 0: none
    QVector<int> blockWrites;
    // Block writes that went out while the trail's last record was no intent, and while no
    // intent in the trail lacked its outcome: what a SIGKILL then would leave unsaid.
    QStringList notAfterIntent;
    QStringList withoutOpenIntent;
};

class Interruption : public ReaderFixture {
protected:
    void SetUp() override { dashboard.sectionVisible = {true, true, true, true}; }

    // A fresh tag, data folder and dashboard; the link counts from here.
    void begin(InterruptingLink& serial)
    {
        data_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(data_->isValid());
        qputenv("XDG_DATA_HOME", data_->path().toLocal8Bit());
        sim.stop();
        dashboard = makeDashboard();
        dashboard.sectionVisible = {true, true, true, true};
        ASSERT_NO_FATAL_FAILURE(startReaderThrough(serial, demoTag()));
        serial.requests = 0;
        serial.blockWrites.clear();
        serial.notAfterIntent.clear();
        serial.withoutOpenIntent.clear();
    }

    void setText(ParameterIndex index, const QString& text)
    {
        dashboard.grid(sectionOf(index)).setText(rowOf(index), 1, text);
        dashboard.grid(sectionOf(index)).setOrigin(rowOf(index), ValueOrigin::Edited);
    }

    // What a stopped command leaves: no intent without its outcome, an outcome for every
    // value whose frames went out (and none for another), the result's word for each.
    static void expectTrueRecords(const CommandResult& result)
    {
        const AuditHistory history = readAuditHistory();
        QStringList intended;
        for (const AuditRecord& record : history.journal)
            if (record.outcome == kAuditIntended)
                intended.append(record.parameter);
        QStringList recorded;
        for (const AuditRecord& record : history.records) {
            SCOPED_TRACE(record.parameter.toStdString());
            EXPECT_NE(record.outcome, kAuditInterrupted);
            EXPECT_TRUE(intended.contains(record.parameter));
            const bool written = result.names(ValueOutcome::Written).contains(record.parameter);
            EXPECT_EQ(record.outcome == QLatin1String("written"), written) << record.outcome.toStdString();
            recorded.append(record.parameter);
        }
        recorded.sort();
        intended.sort();
        EXPECT_EQ(recorded, intended);
    }

    std::unique_ptr<QTemporaryDir> data_;
};

// Write: DU takes two block writes, M and D1 one each. The signal comes before the write,
// on its first frame, inside DU, between two values, on the last frame and after it.
TEST_F(Interruption, WriteStoppedAtAnyRequestLeavesTrueRecords)
{
    InterruptingLink serial(port);
    const auto write = [&](int signalAt) {
        std::optional<CommandResult> result;
        [&] {
            ASSERT_NO_FATAL_FAILURE(begin(serial));
            setText(piDU, QString(100, QLatin1Char('d')));
            setText(piM, QStringLiteral("12.34"));
            dashboard.grid(snPartList).setText(1, 1, QStringLiteral("ABC"));
            dashboard.grid(snPartList).setText(1, 2, QStringLiteral("5"));
            dashboard.grid(snPartList).setText(1, 3, QStringLiteral("B"));
            dashboard.grid(snPartList).setOrigin(1, ValueOrigin::Edited);
            serial.signalAt = signalAt;
            SignalStop stop;
            stop.watch(&ctx().link);
            result = writeRowsCommand(ctx(), {{sectionOf(piDU), rowOf(piDU)},
                                              {sectionOf(piM), rowOf(piM)},
                                              {snPartList, 1}});
            EXPECT_EQ(SignalStop::received(), signalAt > 0 && signalAt <= serial.requests ? SIGTERM : 0);
        }();
        return result;
    };
    // A run without a signal shows where the frames go.
    const std::optional<CommandResult> whole = write(0);
    ASSERT_TRUE(whole && whole->succeeded()) << op.consoleText().toStdString();
    const QVector<int> frames = serial.blockWrites;
    ASSERT_EQ(frames.size(), 4);
    const int total = serial.requests;
    const struct {
        const char* point;
        int request;
        QStringList written;
    } cases[] = {
        // The request right before the first frame confirms the tag, once DU has begun.
        {"before the first frame", frames[0] - 2, {}},
        {"on DU's first frame", frames[0], {"DU"}},
        {"on DU's second frame", frames[1], {"DU"}},
        {"on M's frame", frames[2], {"DU", "M"}},
        {"on the last frame", frames[3], {"DU", "M", "D1"}},
        {"after the last frame", total, {"DU", "M", "D1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        const std::optional<CommandResult> result = write(c.request);
        ASSERT_TRUE(result);
        // Each value's frames follow its intent at once.
        EXPECT_TRUE(serial.notAfterIntent.isEmpty()) << serial.notAfterIntent.join('\n').toStdString();
        EXPECT_TRUE(serial.withoutOpenIntent.isEmpty()) << serial.withoutOpenIntent.join('\n').toStdString();
        EXPECT_EQ(result->names(ValueOutcome::Written), c.written);
        EXPECT_EQ(result->outcome, c.written.size() == 3 ? CommandOutcome::Completed : CommandOutcome::Cancelled);
        expectTrueRecords(*result);
        sim.stop();
        const TagMemory after = savedTag();
        EXPECT_EQ(bankHex(after, 1, 156, 2) == QStringLiteral("D204"), c.written.contains("M"));
    }
}

// Restore: blocks of up to 64 bytes, each value's intent before its first block.
TEST_F(Interruption, RestoreStoppedAtAnyRequestLeavesTrueRecords)
{
    InterruptingLink serial(port);
    TagImage image;
    {
        ASSERT_NO_FATAL_FAILURE(begin(serial));
        ASSERT_TRUE(dumpTagCommand(ctx(), image).succeeded());
    }
    const auto restore = [&](int signalAt) {
        std::optional<CommandResult> result;
        [&] {
            ASSERT_NO_FATAL_FAILURE(begin(serial));
            serial.signalAt = signalAt;
            SignalStop stop;
            stop.watch(&ctx().link);
            result = restoreTagCommand(ctx(), image);
        }();
        return result;
    };
    const std::optional<CommandResult> whole = restore(0);
    ASSERT_TRUE(whole && whole->succeeded()) << op.consoleText().toStdString();
    const QVector<int> frames = serial.blockWrites;
    ASSERT_GE(frames.size(), 3);
    const int total = serial.requests;
    for (const int request : {frames.first() - 1, frames.first(), frames[frames.size() / 2], frames.last(), total}) {
        SCOPED_TRACE(request);
        const std::optional<CommandResult> result = restore(request);
        ASSERT_TRUE(result);
        // A block may hold the end of one value and the start of the next: some intent is open.
        EXPECT_TRUE(serial.withoutOpenIntent.isEmpty()) << serial.withoutOpenIntent.join('\n').toStdString();
        expectTrueRecords(*result);
        // What a stop before the last block left out is named as not written.
        if (request < frames.last()) {
            EXPECT_EQ(result->outcome, CommandOutcome::Cancelled);
            EXPECT_FALSE(result->names(ValueOutcome::NotWritten).isEmpty()) << failureSummary(*result).join('\n').toStdString();
        }
    }
}

} // namespace
} // namespace korvane
