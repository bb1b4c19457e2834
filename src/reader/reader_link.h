#pragma once

#include "reader/answer.h"
#include "reader/frame.h"
#include "reader/operator.h"
#include "reader/serial_link.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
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
// After an exchange without exactly one good answer, the line must stay quiet this long
// before the next request: long enough for an answer that comes a second late.
constexpr int kDefaultResyncQuietMs = 1000;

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

// What the reader made of the link's requests so far: a front-end tells a reader that does not
// answer from an empty field by it.
struct AnswerTally {
    int silent = 0; // requests that got no byte back in their wait
    int noTag = 0;  // requests answered "no tag in the field"
};

// One request/answer transaction at a time with its console trace, the bracket frames around
// operator commands, and the classification of answers with the operator's error box.
// A value is never taken from an answer that may belong to another request: after an exchange
// that did not end with exactly one good frame, the next request waits until the line has
// been quiet for the resynchronisation time and discards what came meanwhile.
class ReaderLink {
public:
    enum class Direction { Outgoing, Incoming };

    ReaderLink(SerialLink& serial, Operator& op, ReaderPacing pacing = ReaderPacing::ReaderPaced);

    SerialLink& serial() { return serial_; }
    Operator& op() { return op_; }
    ReaderPacing pacing() const { return pacing_; }
    void setPacing(ReaderPacing pacing) { pacing_ = pacing; }
    void setResyncQuietMs(int ms) { resyncQuietMs_ = ms; }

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
    void resynchronise(QByteArray dropped);
    void markUnsynchronised();

    SerialLink& serial_;
    Operator& op_;
    ReaderPacing pacing_;
    int resyncQuietMs_ = kDefaultResyncQuietMs;
    std::atomic<bool> cancelled_{false};
    bool unsynchronised_ = false;
    QElapsedTimer sinceFailure_;
    // Until then a paced exchange listens on after its answer, within its wait (expired: not suspect).
    QDeadlineTimer lineSuspect_;
    // From writing the last request to having its answer.
    qint64 lastExchangeMs_ = 0;
    AnswerTally tally_;
};

// "0x" followed by two upper-case hexadecimal digits per character; empty for an empty text.
QString hexDump(const QByteArray& text);

// The classification of what arrived in one exchange for a request expecting `expected`.
ResponseCheck checkAnswer(const QByteArray& received, const AnswerExpectation& expected);

} // namespace korvane
