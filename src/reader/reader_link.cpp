#include "reader/reader_link.h"

#include <QLoggingCategory>
#include <algorithm>
#include <utility>

namespace korvane {

Q_LOGGING_CATEGORY(lcReaderLink, "korvane.reader.link", QtInfoMsg)

namespace {

// The pause sleeps in slices this long so that a cancel request ends it soon.
constexpr int kPauseSliceMs = 20;

QString resyncHeadline()
{
    return QStringLiteral("\r\nRESYNCHRONISING: sync marker (baud-rate query) sent");
}

} // namespace

UnclaimedAnswer::UnclaimedAnswer(std::uint64_t untrustedFrom)
    : PortError(unclaimedAnswerText()), untrustedFrom_(untrustedFrom)
{
}

QString unclaimedAnswerText()
{
    return QStringLiteral(
        "the reader sent an answer nobody asked for; values read since the last confirmed exchange are not trusted");
}

ResponseCheck checkAnswer(const QByteArray& received, const AnswerExpectation& expected)
{
    if (splitFrames(received).size() > 1)
        return {rsBadAnswer, QStringLiteral("Communication error: more than one answer!")};
    ResponseCheck check = classifyResponse(received);
    if (check.status == rsOk && !hasExpectedShape(received, expected))
        check = {rsBadAnswer, QStringLiteral("Communication error: unexpected answer!")};
    return check;
}

ReaderLink::ReaderLink(SerialLink& serial, LinkOperator& op, ReaderPacing pacing, LinkClock& clock)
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
    link_.owedAnswers_ = 0;
    link_.unclaimedSeen_ = false;
    link_.droppedPart_.clear();
    link_.exchangesSinceProof_ = 0;
}

ReaderLink::ConnectSteps::~ConnectSteps()
{
    link_.markersOn_ = true;
    if (!link_.markerLearned())
        link_.needMarker_ = true;
    // A step left unanswered may still be answered: until a marker is, nothing is unclaimed.
    link_.anythingOwed_ = link_.needMarker_;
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
        resynchronise(kExchangeWaitMs, resyncHeadline());
    } catch (const ReaderSilence&) {
        return false;
    }
    return true;
}

Answer ReaderLink::transact(const QByteArray& request, const AnswerExpectation& expected, int waitMs,
                            Reporting reporting)
{
    if (markersOn_)
        prepareLine(true);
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
    // The line was in step when the request went out: a frame behind its answer is nobody's.
    if (markersOn_ && splitFrames(received).size() > 1)
        noteUnclaimed();
    if (outOfStep) {
        // A baud-rate query without its answer may still be answered, like any marker; so may
        // a request whose answer did not come whole. A whole frame used up the request's turn.
        if (request == frames::baudRateQuery)
            ++owedMarkers_;
        else if (!received.endsWith('\r'))
            ++owedAnswers_;
        needMarker_ = true;
        if (markersOn_) {
            resynchronise(markerGiveUpMs_, resyncHeadline());
            throwIfUnclaimed();
        }
    } else {
        // The reader answers in order: an answer owed to a marker sent before this request
        // that has not come by now never will.
        owedMarkers_ = 0;
        ++exchangesSinceProof_;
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

void ReaderLink::prepareLine(bool proofAllowed)
{
    dropStaleInput();
    if (needMarker_) {
        resynchronise(markerGiveUpMs_, resyncHeadline());
    } else if (proofAllowed && proofInterval_ > 0 && exchangesSinceProof_ >= proofInterval_) {
        needMarker_ = true;
        resynchronise(markerGiveUpMs_, QStringLiteral("\r\nCHECKING THE LINE: sync marker (baud-rate query) sent"));
    }
    throwIfUnclaimed();
}

void ReaderLink::dropStaleInput()
{
    for (;;) {
        const QByteArray stale = serial_.read(kMaxAnswerLength, 0, true);
        if (stale.isEmpty())
            return;
        // Bytes that answer no request of ours: an earlier answer came late, or nobody's.
        const bool owedMarker = owedMarkers_ > 0 || anythingOwed_;
        if (stale.endsWith('\r') && isMarkerAnswer(stale) && owedMarker) {
            dropOwedMarkerAnswer(stale);
            continue;
        }
        accountDropped(stale);
        needMarker_ = true;
        reportDiscarded(stale);
    }
}

bool ReaderLink::accountDropped(const QByteArray& chunk)
{
    droppedPart_ += chunk;
    if (!chunk.endsWith('\r'))
        return false;
    const QByteArray frame = std::exchange(droppedPart_, QByteArray());
    if (owedAnswers_ > 0) {
        --owedAnswers_;
        return true;
    }
    // A marker's answer spoiled on the line, or the reader's refusal of a marker spoiled on the
    // way: nobody's value, yet no sign that the reader is alive and in step either.
    const ReaderStatus status = classifyResponse(frame).status;
    const bool spoiledMarker = owedMarkers_ > 0 && (status == rsWrongCrc || status == rsNak || status == rsInvalidCode);
    if (!anythingOwed_ && !spoiledMarker)
        noteUnclaimed();
    return false;
}

void ReaderLink::noteUnclaimed()
{
    if (unclaimedSeen_)
        return;
    qCWarning(lcReaderLink) << "an answer nobody asked for in proof epoch" << proofEpoch_;
    unclaimedSeen_ = true;
    untrustedFrom_ = proofEpoch_;
}

void ReaderLink::throwIfUnclaimed()
{
    if (!unclaimedSeen_)
        return;
    unclaimedSeen_ = false;
    op_.appendConsole(QStringLiteral("\r\nUNCLAIMED ANSWER: ") + unclaimedAnswerText());
    throw UnclaimedAnswer(untrustedFrom_);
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
    return markersOn_ && markerLearned() && frame == markerAnswer_ && (owedMarkers_ > 0 || anythingOwed_);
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

// The first marker gets one exchange wait; one that goes unanswered is sent again, each time
// after twice the wait before (a slow reader would otherwise drown in markers). What arrives
// before the marker answer is dropped: in-order answering makes it an earlier request's, and
// what no earlier request was owed is unclaimed. The first answers may still be owed to
// markers sent before this resynchronisation (and before the request that failed): only an
// answer beyond those is one of this resynchronisation's markers. When every marker sent so far
// may have been answered, another goes out at once. A byte owed to the link restarts the
// give-up time: a reader that answers late is slow, not gone.
void ReaderLink::resynchronise(int giveUpMs, const QString& headline)
{
    qint64 giveUpAt = clock_.nowMs() + giveUpMs;
    op_.appendConsole(headline);
    int olderAnswers = owedMarkers_;
    int sent = 0;
    int answered = 0;
    qint64 markerWaitMs = kExchangeWaitMs;
    do {
        traceFrame(frames::baudRateQuery, Direction::Outgoing);
        serial_.write(frames::baudRateQuery);
        ++sent;
        ++owedMarkers_;
        const qint64 waitEnd = clock_.nowMs() + markerWaitMs;
        QByteArray dropped;
        bool sendAnother = false;
        bool markerAnswered = false;
        for (qint64 left = std::min(waitEnd, giveUpAt) - clock_.nowMs(); left > 0 && !sendAnother;
             left = std::min(waitEnd, giveUpAt) - clock_.nowMs()) {
            const QByteArray frame = serial_.read(kMaxAnswerLength, int(left), true);
            if (frame.isEmpty())
                break;
            if (!frame.endsWith('\r') || !isMarkerAnswer(frame)) {
                dropped += frame;
                if (accountDropped(frame))
                    giveUpAt = clock_.nowMs() + giveUpMs;
                continue;
            }
            owedMarkers_ = std::max(owedMarkers_ - 1, 0);
            ++answered;
            markerAnswered = true;
            giveUpAt = clock_.nowMs() + giveUpMs;
            if (olderAnswers == 0) {
                reportDiscarded(dropped);
                traceFrame(frame, Direction::Incoming);
                endResynchronisation();
                return;
            }
            --olderAnswers;
            dropped += frame;
            sendAnother = answered >= sent;
        }
        if (!markerAnswered)
            markerWaitMs = std::min<qint64>(2 * markerWaitMs, kMaxMarkerWaitMs);
        traceFrame(dropped, Direction::Incoming);
        reportDiscarded(dropped);
    } while (clock_.nowMs() < giveUpAt);
    giveUp(sent, giveUpMs);
}

// The line is in step: what was owed before the marker has come, or never will.
void ReaderLink::endResynchronisation()
{
    needMarker_ = false;
    droppedPart_.clear();
    owedAnswers_ = 0;
    anythingOwed_ = false;
    exchangesSinceProof_ = 0;
    ++proofEpoch_;
}

void ReaderLink::giveUp(int sent, int giveUpMs)
{
    needMarker_ = true;
    // A reader that answers no marker is a reader that does not answer.
    ++tally_.silent;
    qCWarning(lcReaderLink) << "no answer to" << sent << "sync markers within" << giveUpMs << "ms";
    QString text = QStringLiteral("the reader does not answer: none of %1 sync markers was answered within %2 ms")
                       .arg(QString::number(sent), QString::number(giveUpMs));
    std::optional<std::uint64_t> untrusted;
    if (unclaimedSeen_) {
        unclaimedSeen_ = false;
        untrusted = untrustedFrom_;
        text += QStringLiteral("; ") + unclaimedAnswerText();
    }
    throw ReaderSilence(text, untrusted);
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
    // No request follows the close bracket to find an answer that came during the pause.
    if (!open && markersOn_)
        prepareLine(false);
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
