// The sync marker: after an exchange that did not end with exactly one good frame, the link
// sends the baud-rate query and drops every frame until the reader's known answer to it.
#include "reader/reader_link.h"
#include "reader/serial_port_link.h"
#include "sim/demo_tag.h"
#include "support/memory_line.h"
#include "support/recording_operator.h"
#include "support/simulated_reader.h"

#include <gtest/gtest.h>
#include <deque>
#include <functional>

namespace korvane {
namespace {

const QByteArray kMarkerAnswer("\x01" "FF\x02" "2A007" "\x03\x44\r");
const QByteArray kNak = QByteArray::fromHex("014646151" "40D");
const QByteArray kInvalidCode = QByteArray::fromHex("01464602" "30303030303030303030" "03000D");
const QByteArray kAck("\x01" "FF\x02" "E300" "\x03\x76\r");
const QByteArray kBracketAck("\x01" "FF\x02" "2F00" "\x03\x6A\r");
const QByteArray kWrite = buildWriteFrame(1, 4, 0, 2, pkUnsigned, 2, "300");
const AnswerExpectation kAcknowledgement{AnswerShape::Acknowledgement};

// A reader that answers in order from a script, on a virtual clock: one request at a time,
// each answered at most once, a late answer delaying every answer after it. For the reader's
// own answers that the simulated reader never gives to the tool's well-formed requests (a NAK,
// the invalid-code answer) at a place of the test's choosing.
class ScriptedReader : public SerialLink {
public:
    struct Step {
        QByteArray answer; // empty: no answer at all
        int afterMs = 5;   // from when the reader takes the request up
    };
    // The step for the index-th request (from 0), given its bytes.
    using Script = std::function<Step(int index, const QByteArray& request)>;

    ScriptedReader(VirtualLinkClock& clock, Script script) : clock_(clock), script_(std::move(script)) {}

    void open(const QString&) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    QString portName() const override { return QStringLiteral("scripted"); }
    void setBaudRate(int) override {}
    void write(const QByteArray& bytes) override
    {
        for (const QByteArray& request : splitFrames(bytes)) {
            requests.append(request);
            const Step step = script_(int(requests.size()) - 1, request);
            if (step.answer.isEmpty())
                continue;
            // The reader works on a request once it has answered the one before.
            free_ = std::max(free_, clock_.nowUs()) + qint64(step.afterMs) * 1000;
            queue_.push_back({free_, step.answer});
        }
    }
    void discardInput() override { pending_.clear(); }
    QByteArray read(int maxBytes, int deadlineMs, bool stopAtCr) override
    {
        const qint64 deadline = clock_.nowUs() + qint64(std::max(deadlineMs, 0)) * 1000;
        for (;;) {
            while (!queue_.empty() && queue_.front().first <= clock_.nowUs()) {
                pending_ += queue_.front().second;
                queue_.pop_front();
            }
            const qsizetype cr = stopAtCr ? pending_.indexOf('\r') : -1;
            if ((cr >= 0 && cr < maxBytes) || pending_.size() >= maxBytes || clock_.nowUs() >= deadline) {
                const qsizetype count = cr >= 0 && cr < maxBytes ? cr + 1 : std::min<qsizetype>(pending_.size(), maxBytes);
                const QByteArray taken = pending_.left(count);
                pending_.remove(0, count);
                return taken;
            }
            clock_.advanceToUs(queue_.empty() ? deadline : std::min(deadline, queue_.front().first));
        }
    }

    QList<QByteArray> requests;

private:
    VirtualLinkClock& clock_;
    Script script_;
    std::deque<std::pair<qint64, QByteArray>> queue_;
    QByteArray pending_;
    qint64 free_ = 0;
    bool open_ = true;
};

bool isMarker(const QByteArray& request)
{
    return request == frames::baudRateQuery;
}

struct Link {
    VirtualLinkClock clock;
    ScriptedReader reader;
    RecordingOperator op;
    ReaderLink link{reader, op, ReaderPacing::ReaderPaced, clock};

    explicit Link(ScriptedReader::Script script) : reader(clock, std::move(script)) { link.learnMarkerAnswer(kMarkerAnswer); }
};

// An answer the reader gives late, after its request's wait: the frames of another kind that
// arrive while the link resynchronises (a NAK, the invalid-code answer, a bracket's answer)
// are dropped, never taken for the marker's answer nor for the next write's acknowledgement.
TEST(SyncMarker, OtherFramesDuringAResyncAreNeverTakenForTheMarkerOrAnAcknowledgement)
{
    const struct {
        const char* name;
        QByteArray late;
    } cases[] = {{"NAK", kNak}, {"invalid code", kInvalidCode}, {"bracket answer", kBracketAck}};
    for (const auto& c : cases) {
        for (const ReaderPacing pacing : {ReaderPacing::ReaderPaced, ReaderPacing::FixedWaits}) {
            // Request 0 (the open bracket) is answered 900 ms late; the write gets no answer.
            Link l([&](int index, const QByteArray& request) -> ScriptedReader::Step {
                if (isMarker(request))
                    return {kMarkerAnswer};
                if (index == 0)
                    return {c.late, 900};
                return {};
            });
            l.link.setPacing(pacing);
            const Answer bracket = l.link.transact(frames::bracketOpen, kAcknowledgement, kExchangeWaitMs, Reporting::TraceOnly);
            EXPECT_FALSE(bracket.inStep) << c.name;
            EXPECT_TRUE(l.link.inStep()) << c.name;
            EXPECT_TRUE(l.op.consoleText().contains("LATE DATA DISCARDED: " + hexDump(c.late))) << c.name;
            const Answer write = l.link.transact(kWrite, kAcknowledgement, kExchangeWaitMs);
            EXPECT_FALSE(write.ok()) << c.name << ": the write was taken as acknowledged";
        }
    }
}

// A reader that answers the marker with anything but its known answer is never in step: the
// link gives up after markerGiveUpMs, says so, and sends nothing more until a marker is answered.
TEST(SyncMarker, GivesUpWhenOnlyOtherFramesComeAndStartsTheNextRequestWithAMarker)
{
    for (const QByteArray& other : {kNak, kInvalidCode, kBracketAck, kAck, QByteArray()}) {
        bool answerMarkers = false;
        Link l([&](int, const QByteArray& request) -> ScriptedReader::Step {
            if (isMarker(request))
                return {answerMarkers ? kMarkerAnswer : other};
            return {kAck};
        });
        l.link.setMarkerGiveUpMs(2000);
        const qint64 start = l.clock.nowMs();
        // A read expects data: the acknowledgement is the wrong shape.
        try {
            l.link.transact(buildReadFrame(1, 4, 0, 2), AnswerExpectation::blockData(2), kExchangeWaitMs);
            ADD_FAILURE() << "no give-up";
        } catch (const ReaderSilence& silence) {
            EXPECT_TRUE(silence.text().startsWith("the reader does not answer: ")) << qPrintable(silence.text());
        }
        EXPECT_GE(l.clock.nowMs() - start, 2000);
        EXPECT_LT(l.clock.nowMs() - start, 2000 + kExchangeWaitMs + 50);
        EXPECT_FALSE(l.link.inStep());
        const qsizetype sent = l.reader.requests.size();
        answerMarkers = true;
        EXPECT_TRUE(l.link.transact(kWrite, kAcknowledgement, kExchangeWaitMs).ok());
        // Markers first (as many as the unanswered ones before them may still be owed), then the write.
        ASSERT_GE(l.reader.requests.size(), sent + 2);
        for (qsizetype i = sent; i + 1 < l.reader.requests.size(); ++i)
            EXPECT_EQ(l.reader.requests.at(i), frames::baudRateQuery) << i;
        EXPECT_EQ(l.reader.requests.last(), kWrite);
    }
}

// A marker that goes unanswered is sent again; its answer, when it comes later, is dropped
// wherever it arrives, also inside a later exchange.
TEST(SyncMarker, UnansweredMarkerIsSentAgainAndItsLateAnswerDropped)
{
    int markers = 0;
    Link l([&](int, const QByteArray& request) -> ScriptedReader::Step {
        if (!isMarker(request))
            return {kAck, 20};
        // The first marker's answer comes 450 ms late and holds the second one's back.
        return {kMarkerAnswer, ++markers == 1 ? 450 : 5};
    });
    EXPECT_FALSE(l.link.transact(buildReadFrame(1, 4, 0, 2), AnswerExpectation::blockData(2), kExchangeWaitMs).ok());
    EXPECT_EQ(markers, 2);
    EXPECT_TRUE(l.link.inStep());
    const Answer write = l.link.transact(kWrite, kAcknowledgement, kExchangeWaitMs);
    EXPECT_TRUE(write.ok());
    EXPECT_TRUE(write.inStep);
    EXPECT_TRUE(l.op.consoleText().contains("LATE DATA DISCARDED: " + hexDump(kMarkerAnswer)));
}

// Over the real serial path: an answer held back past its wait never becomes the next
// request's, in both pacings; the late answer is dropped during the marker's exchange.
TEST(SyncMarker, LateAnswerOverThePseudoTerminal)
{
    for (const ReaderPacing pacing : {ReaderPacing::ReaderPaced, ReaderPacing::FixedWaits}) {
        SimulatedReader reader;
        ASSERT_TRUE(reader.start({"--demo", "--fault", "late:5:700"})) << qPrintable(reader.errorText());
        SerialPortLink serial;
        serial.open(reader.portPath());
        RecordingOperator op;
        ReaderLink link(serial, op, pacing);

        const AnswerExpectation counter{AnswerShape::Counter};
        // Learns the marker answer from the first marker (request 1).
        ASSERT_TRUE(link.syncAfterConnect());
        for (int request = 2; request <= 4; ++request)
            ASSERT_TRUE(link.transact(frames::counterReadCL, counter, kExchangeWaitMs).ok());
        // The NS counter's answer (request 5) is late: it must not become the CL counter's.
        EXPECT_FALSE(link.transact(frames::counterReadNS, counter, kExchangeWaitMs).ok());
        EXPECT_TRUE(link.inStep());
        const Answer cl = link.transact(frames::counterReadCL, counter, kExchangeWaitMs);
        ASSERT_TRUE(cl.ok());
        EXPECT_EQ(parseCounterHex(cl.frame), "00025910");
        EXPECT_TRUE(op.consoleText().contains("LATE DATA DISCARDED: 0x0146460245313030")) << qPrintable(op.consoleText());
    }
}

// The connect steps: a reader at 115200 answers the query with 7, whose answer becomes the
// marker answer; a reader still at 19200 hears only the switch, and one marker after it
// learns the answer. Markers go out only after the steps.
TEST(SyncMarker, ConnectLearnsTheMarkerAnswer)
{
    for (const int startBaud : {115200, 19200}) {
        SimulatorSettings settings;
        settings.startBaud = startBaud;
        ReaderSimulator simulator(demoTag(), settings);
        VirtualLinkClock clock;
        MemoryLine line(simulator, clock);
        RecordingOperator op;
        ReaderLink link(line, op, ReaderPacing::ReaderPaced, clock);
        line.open(QStringLiteral("memory"));
        {
            const ReaderLink::ConnectSteps steps(link);
            const Answer query = link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs, Reporting::Silent);
            EXPECT_EQ(query.ok(), startBaud == 115200);
            if (query.ok())
                link.learnMarkerAnswer(query.frame);
            else
                link.transact(frames::baudRateSwitch, kAcknowledgement, kExchangeWaitMs, Reporting::TraceOnly);
        }
        EXPECT_TRUE(link.syncAfterConnect());
        EXPECT_TRUE(link.markerLearned());
        const QByteArray expected = startBaud == 115200 ? frames::baudRateQuery
                                                        : frames::baudRateQuery + frames::baudRateSwitch + frames::baudRateQuery;
        EXPECT_EQ(line.written(), expected) << startBaud;
    }
}

} // namespace
} // namespace korvane
