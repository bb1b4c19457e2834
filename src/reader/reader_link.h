#pragma once

#include "reader/answer.h"
#include "reader/frame.h"
#include "reader/link_clock.h"
#include "reader/operator.h"
#include "reader/serial_link.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace korvane {

// Reader-paced: an exchange ends at the answer's CR or when its wait runs out; stale input
// is dropped before each request. Fixed waits: every exchange waits its whole wait.
enum class ReaderPacing { ReaderPaced, FixedWaits };

constexpr int kExchangeWaitMs = 300;
constexpr int kCounterResetWaitMs = 400;
// A reader-paced write may wait this long: a slow EEPROM tag takes over 300 ms for 64 bytes.
constexpr int kPacedWriteWaitMs = 1000;
constexpr int kMaxAnswerLength = 1024;
// How long the link keeps sending sync markers without a byte owed to it from the reader
// before it gives up on the reader.
constexpr int kDefaultMarkerGiveUpMs = 5000;
// A marker left unanswered this long is sent again; each further one waits twice as long,
// up to kMaxMarkerWaitMs, so that markers never pile up behind a slow reader.
constexpr int kMaxMarkerWaitMs = 2400;
// After this many exchanges in step the link proves the line with a marker: an answer sent
// twice then costs at most the values read since the last proof.
constexpr int kProofInterval = 16;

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
    explicit ReaderSilence(const QString& message, std::optional<std::uint64_t> untrustedFrom = std::nullopt)
        : PortError(message), untrustedFrom_(untrustedFrom)
    {
    }
    // Set when an answer nobody asked for came before the give-up: as UnclaimedAnswer's.
    std::optional<std::uint64_t> untrustedFrom() const { return untrustedFrom_; }

private:
    std::optional<std::uint64_t> untrustedFrom_;
};

// An answer arrived that no request was owed: a copy of an answer, or one of a reader that
// restarted. The link is back in step (a marker was answered) when it throws this; every answer
// taken while proofEpoch() was untrustedFrom() or more may belong to another request.
class UnclaimedAnswer : public PortError {
public:
    explicit UnclaimedAnswer(std::uint64_t untrustedFrom);
    std::uint64_t untrustedFrom() const { return untrustedFrom_; }

private:
    std::uint64_t untrustedFrom_;
};

// The text of UnclaimedAnswer, for the operator.
QString unclaimedAnswerText();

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

    ReaderLink(SerialLink& serial, LinkOperator& op, ReaderPacing pacing = ReaderPacing::ReaderPaced,
               LinkClock& clock = steadyLinkClock());

    SerialLink& serial() { return serial_; }
    LinkOperator& op() { return op_; }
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
    // Grows at every proof that the line is in step: a marker answered with nothing before it
    // that nobody owed, or the end of a resynchronisation.
    std::uint64_t proofEpoch() const { return proofEpoch_; }
    // Exchanges in step between two proof markers; 0 sends none.
    void setProofInterval(int exchanges) { proofInterval_ = exchanges; }

    // Sends the request and takes its one answer of the expected shape. Throws PortError:
    // ReaderSilence when no marker is answered, UnclaimedAnswer when an answer came that no
    // request was owed (before it, behind its CR, or before a marker's answer).
    Answer transact(const QByteArray& request, const AnswerExpectation& expected, int waitMs,
                    Reporting reporting = Reporting::Full);
    // The wait of a block write or counter reset: longer when reader-paced.
    int writeWaitMs(int fixedWaitMs) const;

    // Sends the open or close bracket frame, then pauses for the reader to settle. After the
    // close bracket, an answer that came during the pause throws UnclaimedAnswer.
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
    // Before a request: drops what arrived since the last exchange, resynchronises when the
    // line is out of step (or proves it in step when that is due), and throws UnclaimedAnswer
    // when an answer nobody was owed came.
    void prepareLine(bool proofAllowed);
    // Drops the frames that arrived since the last exchange; stale bytes other than owed
    // marker answers leave the line out of step.
    void dropStaleInput();
    // Sends markers until one is answered; throws ReaderSilence once giveUpMs pass without a
    // byte owed to the link.
    void resynchronise(int giveUpMs, const QString& headline);
    void endResynchronisation();
    [[noreturn]] void giveUp(int sent, int giveUpMs);
    // A frame (or the start of one) that is neither this request's answer nor a marker's:
    // true when it is a late answer still owed; one that nobody can be owed is noted unclaimed.
    bool accountDropped(const QByteArray& chunk);
    void noteUnclaimed();
    void throwIfUnclaimed();
    // A frame byte-identical to the marker answer (learned here while none is known).
    bool isMarkerAnswer(const QByteArray& frame);
    // Within an exchange: an answer to an earlier marker, never this request's answer.
    bool isOwedMarkerAnswer(const QByteArray& frame) const;
    // Removes the owed marker answers from what arrived, and says that they were dropped.
    QByteArray withoutMarkerAnswers(const QByteArray& received);
    void reportDiscarded(const QByteArray& dropped);
    void dropOwedMarkerAnswer(const QByteArray& frame);

    SerialLink& serial_;
    LinkOperator& op_;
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
    // Requests (other than markers) whose answers may still come: silent or cut short.
    int owedAnswers_ = 0;
    // After the connect steps until the first resynchronisation: whatever comes may be owed.
    bool anythingOwed_ = false;
    std::uint64_t proofEpoch_ = 0;
    int exchangesSinceProof_ = 0;
    int proofInterval_ = kProofInterval;
    // An answer nobody was owed came; it is thrown once the line is back in step.
    bool unclaimedSeen_ = false;
    // The start of a dropped frame whose CR has not come yet.
    QByteArray droppedPart_;
    std::uint64_t untrustedFrom_ = 0;
    // From writing the last request to having its answer.
    qint64 lastExchangeMs_ = 0;
    AnswerTally tally_;
};

// "0x" followed by two upper-case hexadecimal digits per character; empty for an empty text.
QString hexDump(const QByteArray& text);

// The classification of what arrived in one exchange for a request expecting `expected`.
ResponseCheck checkAnswer(const QByteArray& received, const AnswerExpectation& expected);

} // namespace korvane
