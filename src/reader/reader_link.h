#pragma once

#include "reader/frame.h"
#include "reader/operator.h"
#include "reader/serial_link.h"

#include <atomic>

namespace korvane {

// Reader-paced: an exchange ends at the answer's CR or when its wait runs out; stale input
// is dropped before each request. Fixed waits: every exchange waits its whole wait.
enum class ReaderPacing { ReaderPaced, FixedWaits };

constexpr int kExchangeWaitMs = 300;
constexpr int kCounterResetWaitMs = 400;
constexpr int kMaxAnswerLength = 1024;

// One request/answer exchange at a time with its console trace, the bracket frames around
// operator commands, and the classification of answers with the operator's error box.
class ReaderLink {
public:
    enum class Direction { Outgoing, Incoming };

    ReaderLink(SerialLink& serial, Operator& op, ReaderPacing pacing = ReaderPacing::ReaderPaced);

    SerialLink& serial() { return serial_; }
    Operator& op() { return op_; }
    ReaderPacing pacing() const { return pacing_; }
    void setPacing(ReaderPacing pacing) { pacing_ = pacing; }

    // Traces the frame, writes it, waits for the answer, traces the answer. Throws PortError.
    QByteArray exchange(const QByteArray& frame, int waitMs);
    // The same without any trace (the baud-rate query).
    QByteArray exchangeUntraced(const QByteArray& frame, int waitMs);
    // Classifies the answer and shows the error box of a failed one through the operator.
    ReaderStatus checkResponse(const QByteArray& answer);
    // Sends the open or close bracket frame, then pauses for the reader to settle.
    void sendBracketFrame(bool open);
    void traceFrame(const QByteArray& text, Direction direction);

    // Pauses for ms milliseconds (the bracket pause); returns early when cancelled.
    void pause(int ms);

    // A long command checks this between steps and stops when it is set.
    void requestCancel() { cancelled_ = true; }
    void clearCancel() { cancelled_ = false; }
    bool cancelled() const { return cancelled_; }

private:
    SerialLink& serial_;
    Operator& op_;
    ReaderPacing pacing_;
    std::atomic<bool> cancelled_{false};
    // The last exchange ended without a complete answer: the reader may still send it.
    bool answerOutstanding_ = false;
};

// "0x" followed by two upper-case hexadecimal digits per character; empty for an empty text.
QString hexDump(const QByteArray& text);

} // namespace korvane
