#pragma once

#include "reader/answer.h"
#include "reader/frame.h"
#include "reader/link_clock.h"
#include "reader/operator.h"
#include "reader/serial_link.h"

#include <atomic>

namespace korvane {

// Reader-paced: an exchange ends at the answer's CR or when its wait runs out; stale input
// is dropped before each request. Fixed waits: every exchange waits its whole wait.
enum class ReaderPacing { ReaderPaced, FixedWaits };

constexpr int kExchangeWaitMs = 300;
constexpr int kCounterResetWaitMs = 400;
// A reader-paced write may wait this long: a slow EEPROM tag takes over 300 ms for 64 bytes.
constexpr int kPacedWriteWaitMs = 1000;
constexpr int kMaxAnswerLength = 1024;
// How long the link keeps sending sync markers before it gives up on the reader.
constexpr int kDefaultMarkerGiveUpMs = 5000;

// How much of a transaction the operator sees.
enum class Reporting {
    Full,      // traced; a failed answer shows its error box
    TraceOnly, // traced, never a box (bracket frames, baud-rate switch)
    Silent,    // neither (baud-rate query)
};

// The one answer a transaction took, classified: when ok(), frame is exactly one frame of
// the shape its request expects.
struct Answer {
    ReaderStatus status = rsNak;
    QByteArray frame;
    // The reader answered this request with one whole frame, one of its error answers included.
    bool inStep = false;
    bool ok() const { return status == rsOk; }
};

// The reader answered none of the sync markers sent within the give-up time. A PortError, so
// that a command ends at once and names what it did not finish; the port stays open, and the
// link's next request starts with a marker again.
class ReaderSilence : public PortError {
public:
    using PortError::PortError;
};

// What the reader made of the link's requests so far: a front-end tells a reader that does not
// answer from an empty field by it.
struct AnswerTally {
    int silent = 0; // requests that got no byte back in their wait
    int noTag = 0;  // requests answered "no tag in the field"
};

// One request/answer transaction at a time with its console trace, the bracket frames around
// operator commands, and the classification of answers with the operator's error box.
// A value is never taken from an answer that may belong to another request. The reader answers
// in order, one request at a time; after an exchange that did not end with exactly one good
// frame of its request's shape, the link sends a sync marker (the baud-rate query) and drops
// every frame until one byte-identical to the reader's known answer to it arrives: every answer
// still owed to an earlier request has then come, and the next request starts on a clean line.
class ReaderLink {
public:
    enum class Direction { Outgoing, Incoming };

    ReaderLink(SerialLink& serial, Operator& op, ReaderPacing pacing = ReaderPacing::ReaderPaced,
               LinkClock& clock = steadyLinkClock());

    SerialLink& serial() { return serial_; }
    Operator& op() { return op_; }
    LinkClock& clock() { return clock_; }
    ReaderPacing pacing() const { return pacing_; }
    void setPacing(ReaderPacing pacing) { pacing_ = pacing; }
    void setMarkerGiveUpMs(int ms) { markerGiveUpMs_ = ms; }
    int markerGiveUpMs() const { return markerGiveUpMs_; }

    // The connect steps (baud-rate query and switch) run without markers, at whatever rate
    // the port is set to; the learned marker answer is forgotten. From the end of the scope
    // on, markers go out again.
    class ConnectSteps {
    public:
        explicit ConnectSteps(ReaderLink& link);
        ~ConnectSteps();
        ConnectSteps(const ConnectSteps&) = delete;
        ConnectSteps& operator=(const ConnectSteps&) = delete;

    private:
        ReaderLink& link_;
    };
    // The connect query's answer when its character 9 is the digit 7: the marker answer.
    void learnMarkerAnswer(const QByteArray& frame);
    // After the connect steps: without a learned answer, one marker goes out and the first
    // answer of its shape with the digit 7 is learned. False when none came within its wait
    // (the next request then starts with markers).
    bool syncAfterConnect();
    bool markerLearned() const { return !markerAnswer_.isEmpty(); }
    // False after an exchange that left the line out of step until a marker is answered.
    bool inStep() const { return !needMarker_; }
    // The marker answer is known and the line is in step: the reader answers as the reader.
    bool synchronised() const { return markerLearned() && !needMarker_; }

    // Sends the request and takes its one answer of the expected shape. Throws PortError.
    Answer transact(const QByteArray& request, const AnswerExpectation& expected, int waitMs,
                    Reporting reporting = Reporting::Full);
    // The wait of a block write or counter reset: longer when reader-paced.
    int writeWaitMs(int fixedWaitMs) const;

    // Sends the open or close bracket frame, then pauses for the reader to settle.
    void sendBracketFrame(bool open);
    void traceFrame(const QByteArray& text, Direction direction);

    // Pauses for ms milliseconds (the bracket pause); returns early when cancelled.
    void pause(int ms);

    // A long command checks this between steps and stops when it is set.
    const AnswerTally& tally() const { return tally_; }

    void requestCancel() { cancelled_ = true; }
    void clearCancel() { cancelled_ = false; }
    bool cancelled() const { return cancelled_; }

private:
    // Writes the request and returns what arrived for it (nothing is classified here).
    QByteArray exchange(const QByteArray& frame, int waitMs);
    // Drops the frames that arrived since the last exchange; stale bytes other than owed
    // marker answers leave the line out of step.
    void dropStaleInput();
    // Sends markers until one is answered; throws ReaderSilence after giveUpMs.
    void resynchronise(int giveUpMs);
    // A frame byte-identical to the marker answer (learned here while none is known).
    bool isMarkerAnswer(const QByteArray& frame);
    // Within an exchange: an answer to an earlier marker, never this request's answer.
    bool isOwedMarkerAnswer(const QByteArray& frame) const;
    // Removes the owed marker answers from what arrived, and says that they were dropped.
    QByteArray withoutMarkerAnswers(const QByteArray& received);
    void reportDiscarded(const QByteArray& dropped);
    void dropOwedMarkerAnswer(const QByteArray& frame);

    SerialLink& serial_;
    Operator& op_;
    ReaderPacing pacing_;
    LinkClock& clock_;
    int markerGiveUpMs_ = kDefaultMarkerGiveUpMs;
    std::atomic<bool> cancelled_{false};
    // Markers go out (not during the connect steps).
    bool markersOn_ = true;
    bool needMarker_ = false;
    // The reader's answer to the baud-rate query, byte for byte; empty until learned.
    QByteArray markerAnswer_;
    // Markers (and unanswered baud-rate queries) whose answers may still come. Never too few:
    // a reader that drops a request only makes it too many, which costs a marker more.
    int owedMarkers_ = 0;
    // From writing the last request to having its answer.
    qint64 lastExchangeMs_ = 0;
    AnswerTally tally_;
};

// "0x" followed by two upper-case hexadecimal digits per character; empty for an empty text.
QString hexDump(const QByteArray& text);

// The classification of what arrived in one exchange for a request expecting `expected`.
ResponseCheck checkAnswer(const QByteArray& received, const AnswerExpectation& expected);

} // namespace korvane
