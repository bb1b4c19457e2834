#include "reader/reader_link.h"

#include <QLoggingCategory>
#include <algorithm>

namespace korvane {

Q_LOGGING_CATEGORY(lcReaderLink, "korvane.reader.link", QtInfoMsg)

namespace {

// The pause sleeps in slices this long so that a cancel request ends it soon.
constexpr int kPauseSliceMs = 20;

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

ReaderLink::ReaderLink(SerialLink& serial, Operator& op, ReaderPacing pacing, LinkClock& clock)
    : serial_(serial), op_(op), pacing_(pacing), clock_(clock)
{
}

ReaderLink::ConnectSteps::ConnectSteps(ReaderLink& link) : link_(link)
{
    link_.markersOn_ = false;
    link_.needMarker_ = false;
    link_.markerAnswer_.clear();
    // A port opened afresh owes no answer to an earlier marker.
    link_.owedMarkers_ = 0;
}

ReaderLink::ConnectSteps::~ConnectSteps()
{
    link_.markersOn_ = true;
    if (!link_.markerLearned())
        link_.needMarker_ = true;
}

void ReaderLink::learnMarkerAnswer(const QByteArray& frame)
{
    markerAnswer_ = frame;
}

bool ReaderLink::syncAfterConnect()
{
    if (markerLearned() && !needMarker_)
        return true;
    needMarker_ = true;
    try {
        resynchronise(kExchangeWaitMs);
    } catch (const ReaderSilence&) {
        return false;
    }
    return true;
}

Answer ReaderLink::transact(const QByteArray& request, const AnswerExpectation& expected, int waitMs,
                            Reporting reporting)
{
    if (markersOn_) {
        dropStaleInput();
        if (needMarker_)
            resynchronise(markerGiveUpMs_);
    }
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
    if (outOfStep) {
        // A baud-rate query without its answer may still be answered, like any marker.
        if (request == frames::baudRateQuery)
            ++owedMarkers_;
        needMarker_ = true;
        if (markersOn_)
            resynchronise(markerGiveUpMs_);
    } else {
        // The reader answers in order: an answer owed to a marker sent before this request
        // that has not come by now never will.
        owedMarkers_ = 0;
    }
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
    if (!markersOn_)
        serial_.discardInput();
    const qint64 start = clock_.nowMs();
    serial_.write(frame);
    QByteArray answer;
    if (pacing_ == ReaderPacing::ReaderPaced) {
        // Marker answers still owed come first and are dropped; the first other frame is the answer.
        for (;;) {
            const qint64 left = std::max<qint64>(waitMs - (clock_.nowMs() - start), 0);
            answer = serial_.read(kMaxAnswerLength, int(left), true);
            if (!isOwedMarkerAnswer(answer))
                break;
            dropOwedMarkerAnswer(answer);
        }
        // Bytes already behind the CR make a second answer in the same exchange.
        if (answer.endsWith('\r'))
            answer += serial_.read(int(kMaxAnswerLength - answer.size()), 0, false);
    } else {
        clock_.sleepMs(waitMs);
        answer = withoutMarkerAnswers(serial_.read(kMaxAnswerLength, 0, false));
    }
    lastExchangeMs_ = clock_.nowMs() - start;
    qCDebug(lcReaderLink) << "sent" << frame.size() << "bytes, received" << answer.size();
    return answer;
}

void ReaderLink::dropStaleInput()
{
    for (;;) {
        const QByteArray stale = serial_.read(kMaxAnswerLength, 0, true);
        if (stale.isEmpty())
            return;
        // Bytes that answer no request of ours: an earlier answer came late.
        if (stale.endsWith('\r') && isMarkerAnswer(stale)) {
            dropOwedMarkerAnswer(stale);
            continue;
        }
        needMarker_ = true;
        reportDiscarded(stale);
    }
}

bool ReaderLink::isMarkerAnswer(const QByteArray& frame)
{
    if (markerLearned())
        return frame == markerAnswer_;
    if (checkAnswer(frame, {AnswerShape::BaudDigit}).status != rsOk || parseBaudDigit(frame) != 7)
        return false;
    markerAnswer_ = frame;
    return true;
}

bool ReaderLink::isOwedMarkerAnswer(const QByteArray& frame) const
{
    return markersOn_ && markerLearned() && frame == markerAnswer_;
}

QByteArray ReaderLink::withoutMarkerAnswers(const QByteArray& received)
{
    QByteArray kept;
    for (const QByteArray& frame : splitFrames(received)) {
        if (isOwedMarkerAnswer(frame))
            dropOwedMarkerAnswer(frame);
        else
            kept += frame;
    }
    return kept;
}

// Every marker gets one exchange wait; one that goes unanswered is sent again. What arrives
// before the marker answer is dropped: in-order answering makes it an earlier request's. The
// first answers may still be owed to markers sent before this resynchronisation (and before
// the request that failed): only an answer beyond those is one of this resynchronisation's
// markers. When every marker sent so far may have been answered, another goes out at once.
void ReaderLink::resynchronise(int giveUpMs)
{
    const qint64 giveUpAt = clock_.nowMs() + giveUpMs;
    op_.appendConsole(QStringLiteral("\r\nRESYNCHRONISING: sync marker (baud-rate query) sent"));
    int olderAnswers = owedMarkers_;
    int sent = 0;
    int answered = 0;
    do {
        traceFrame(frames::baudRateQuery, Direction::Outgoing);
        serial_.write(frames::baudRateQuery);
        ++sent;
        ++owedMarkers_;
        const qint64 waitEnd = std::min<qint64>(clock_.nowMs() + kExchangeWaitMs, giveUpAt);
        QByteArray dropped;
        bool sendAnother = false;
        for (qint64 left = waitEnd - clock_.nowMs(); left > 0 && !sendAnother; left = waitEnd - clock_.nowMs()) {
            const QByteArray frame = serial_.read(kMaxAnswerLength, int(left), true);
            if (frame.isEmpty())
                break;
            if (!frame.endsWith('\r') || !isMarkerAnswer(frame)) {
                dropped += frame;
                continue;
            }
            owedMarkers_ = std::max(owedMarkers_ - 1, 0);
            ++answered;
            if (olderAnswers == 0) {
                reportDiscarded(dropped);
                traceFrame(frame, Direction::Incoming);
                needMarker_ = false;
                return;
            }
            --olderAnswers;
            dropped += frame;
            sendAnother = answered >= sent;
        }
        traceFrame(dropped, Direction::Incoming);
        reportDiscarded(dropped);
    } while (clock_.nowMs() < giveUpAt);
    needMarker_ = true;
    // A reader that answers no marker is a reader that does not answer.
    ++tally_.silent;
    qCWarning(lcReaderLink) << "no answer to" << sent << "sync markers within" << giveUpMs << "ms";
    throw ReaderSilence(QStringLiteral("the reader does not answer: none of %1 sync markers was answered within %2 ms")
                            .arg(QString::number(sent), QString::number(giveUpMs)));
}

void ReaderLink::dropOwedMarkerAnswer(const QByteArray& frame)
{
    owedMarkers_ = std::max(owedMarkers_ - 1, 0);
    reportDiscarded(frame);
}

void ReaderLink::reportDiscarded(const QByteArray& dropped)
{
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
    const qint64 end = clock_.nowMs() + std::max(ms, 0);
    for (qint64 left = end - clock_.nowMs(); !cancelled_ && left > 0; left = end - clock_.nowMs())
        clock_.sleepMs(std::min<qint64>(left, kPauseSliceMs));
}

QString hexDump(const QByteArray& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("0x") + QString::fromLatin1(text.toHex().toUpper());
}

} // namespace korvane
