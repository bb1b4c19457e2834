#include "reader/reader_link.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>
#include <algorithm>

namespace korvane {

Q_LOGGING_CATEGORY(lcReaderLink, "korvane.reader.link", QtInfoMsg)

namespace {

// The pause sleeps in slices this long so that a cancel request ends it soon.
constexpr int kPauseSliceMs = 20;
// A line that never falls quiet is given up on after this many quiet times.
constexpr int kResyncLimitFactor = 10;

} // namespace

ResponseCheck checkAnswer(const QByteArray& received, const AnswerExpectation& expected)
{
    if (splitFrames(received).size() > 1)
        return {rsBadAnswer, QStringLiteral("Communication error: more than one answer!")};
    ResponseCheck check = classifyResponse(received);
    if (check.status == rsOk && !hasExpectedShape(received, expected))
        check = {rsBadAnswer, QStringLiteral("Communication error: unexpected answer!")};
    return check;
}

ReaderLink::ReaderLink(SerialLink& serial, Operator& op, ReaderPacing pacing)
    : serial_(serial), op_(op), pacing_(pacing)
{
}

Answer ReaderLink::transact(const QByteArray& request, const AnswerExpectation& expected, int waitMs,
                            Reporting reporting)
{
    const bool traced = reporting != Reporting::Silent;
    if (traced)
        traceFrame(request, Direction::Outgoing);
    const QByteArray received = exchange(request, waitMs);
    if (traced) {
        traceFrame(received, Direction::Incoming);
        op_.exchangeTimed(lastExchangeMs_, !received.isEmpty());
    }
    const ResponseCheck check = checkAnswer(received, expected);
    if (received.isEmpty())
        ++tally_.silent;
    else if (check.status == rsNoTag)
        ++tally_.noTag;
    // Silence, a spoiled frame or another request's answer leave the line out of step; the
    // reader's own error answers (NAK included) are whole frames of this request.
    const bool outOfStep = check.status == rsWrongCrc || check.status == rsBadAnswer
        || (check.status == rsNak && received.isEmpty());
    if (outOfStep)
        markUnsynchronised();
    if (reporting == Reporting::Full && !check.message.isEmpty())
        op_.showMessage(MessageIcon::Error, kProgramTitle, check.message);
    return {check.status, check.status == rsOk ? received : QByteArray(), !outOfStep};
}

int ReaderLink::writeWaitMs(int fixedWaitMs) const
{
    return pacing_ == ReaderPacing::ReaderPaced ? std::max(fixedWaitMs, kPacedWriteWaitMs) : fixedWaitMs;
}

QByteArray ReaderLink::exchange(const QByteArray& frame, int waitMs)
{
    // Bytes that came since the last exchange answer no request of ours: an earlier answer
    // came late, so the line is out of step until it has been quiet again.
    const QByteArray stale = serial_.read(kMaxAnswerLength, 0, false);
    if (!stale.isEmpty())
        markUnsynchronised();
    resynchronise(stale);
    serial_.discardInput();
    QElapsedTimer answered;
    answered.start();
    serial_.write(frame);
    QByteArray answer;
    if (pacing_ == ReaderPacing::ReaderPaced) {
        answer = serial_.read(kMaxAnswerLength, waitMs, true);
        // Bytes already behind the CR make a second answer in the same exchange. Shortly after
        // a resynchronisation an answer later still may come with this request's own: the
        // exchange then listens on, within its wait, until that time is over, so that the pair
        // shows as two answers.
        const qint64 listenMs = std::min(std::max<qint64>(waitMs - answered.elapsed(), 0), lineSuspect_.remainingTime());
        if (answer.endsWith('\r'))
            answer += serial_.read(int(kMaxAnswerLength - answer.size()), int(listenMs), false);
    } else {
        QThread::msleep(static_cast<unsigned long>(std::max(waitMs, 0)));
        answer = serial_.read(kMaxAnswerLength, 0, false);
    }
    lastExchangeMs_ = answered.elapsed();
    qCDebug(lcReaderLink) << "sent" << frame.size() << "bytes, received" << answer.size();
    return answer;
}

void ReaderLink::markUnsynchronised()
{
    unsynchronised_ = true;
    sinceFailure_.start();
}

// Waits until nothing has arrived for the quiet time, counted from the failed exchange, and
// drops what came (and the stale bytes found before): a late answer then can never pass for
// the next request's. For one more quiet time the line stays suspect.
void ReaderLink::resynchronise(QByteArray dropped)
{
    if (!unsynchronised_)
        return;
    QDeadlineTimer quiet(std::max<qint64>(resyncQuietMs_ - sinceFailure_.elapsed(), 0));
    const QDeadlineTimer limit(qint64(resyncQuietMs_) * kResyncLimitFactor);
    while (!quiet.hasExpired() && !limit.hasExpired() && !cancelled_) {
        const QByteArray late = serial_.read(kMaxAnswerLength, int(quiet.remainingTime()), true);
        if (late.isEmpty())
            continue;
        dropped += late;
        quiet.setRemainingTime(resyncQuietMs_);
    }
    unsynchronised_ = cancelled_ || limit.hasExpired();
    if (unsynchronised_)
        sinceFailure_.start();
    lineSuspect_.setRemainingTime(resyncQuietMs_);
    if (!dropped.isEmpty())
        op_.appendConsole(QStringLiteral("LATE DATA DISCARDED: ") + hexDump(dropped));
}

void ReaderLink::sendBracketFrame(bool open)
{
    transact(open ? frames::bracketOpen : frames::bracketClose, {AnswerShape::Acknowledgement}, kExchangeWaitMs,
             Reporting::TraceOnly);
    // The reader needs a moment to settle after a bracket frame.
    pause(kExchangeWaitMs);
}

void ReaderLink::traceFrame(const QByteArray& text, Direction direction)
{
    op_.appendConsole(direction == Direction::Outgoing ? QStringLiteral("\r\nWRITING DATA")
                                                       : QStringLiteral("\r\nREADING DATA"));
    if (text.isEmpty()) {
        op_.appendConsole(QStringLiteral("Error: empty response! Please retry!"));
        return;
    }
    const qsizetype body = std::max<qsizetype>(text.size() - 2, 0);
    op_.appendConsole(QStringLiteral("data string: ") + QString::fromLatin1(text));
    op_.appendConsole(QStringLiteral("size: %1").arg(text.size()));
    op_.appendConsole(QStringLiteral("hex: ") + hexDump(text));
    // A one-character text has no check character: its line stays empty.
    op_.appendConsole(QStringLiteral("crc: ") + hexDump(text.size() >= 2 ? text.mid(body, 1) : QByteArray()));
    op_.appendConsole(QStringLiteral("computed crc: ") + hexDump(QByteArray(1, computeBcc(text.left(body)))));
}

void ReaderLink::pause(int ms)
{
    const QDeadlineTimer deadline(std::max(ms, 0));
    while (!cancelled_ && !deadline.hasExpired())
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(deadline.remainingTime(), kPauseSliceMs)));
}

QString hexDump(const QByteArray& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("0x") + QString::fromLatin1(text.toHex().toUpper());
}

} // namespace korvane
