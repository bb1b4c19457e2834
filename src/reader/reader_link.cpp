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

} // namespace

ReaderLink::ReaderLink(SerialLink& serial, Operator& op, ReaderPacing pacing)
    : serial_(serial), op_(op), pacing_(pacing)
{
}

QByteArray ReaderLink::exchange(const QByteArray& frame, int waitMs)
{
    traceFrame(frame, Direction::Outgoing);
    const QByteArray answer = exchangeUntraced(frame, waitMs);
    traceFrame(answer, Direction::Incoming);
    return answer;
}

QByteArray ReaderLink::exchangeUntraced(const QByteArray& frame, int waitMs)
{
    // A late answer to an earlier request would otherwise open this one's answer.
    serial_.discardInput();
    serial_.write(frame);
    QByteArray answer;
    // After an answer that did not come in time, that answer may still arrive ahead of this
    // one: take all the wait brings, so that the two together fail the check instead of the
    // late answer passing for this one.
    if (pacing_ == ReaderPacing::ReaderPaced && !answerOutstanding_) {
        answer = serial_.read(kMaxAnswerLength, waitMs, true);
    } else {
        QThread::msleep(static_cast<unsigned long>(std::max(waitMs, 0)));
        answer = serial_.read(kMaxAnswerLength, 0, false);
    }
    answerOutstanding_ = !answer.endsWith('\r');
    qCDebug(lcReaderLink) << "sent" << frame.size() << "bytes, received" << answer.size();
    return answer;
}

ReaderStatus ReaderLink::checkResponse(const QByteArray& answer)
{
    const ResponseCheck check = classifyResponse(answer);
    if (!check.message.isEmpty())
        op_.showMessage(MessageIcon::Error, kProgramTitle, check.message);
    return check.status;
}

void ReaderLink::sendBracketFrame(bool open)
{
    exchange(open ? frames::bracketOpen : frames::bracketClose, kExchangeWaitMs);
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
