/*
 * Takes apart what the reader sends back. splitFrames cuts the received bytes into CR-terminated
 * frames, and hasExpectedShape checks one frame's envelope and data against what the request
 * expects. The parse functions read typed values out of a frame that passed that check and do no
 * checks of their own.
 */
#include "reader/answer.h"

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

constexpr char kEtx = 0x03;
constexpr char kCr = 0x0D;
// SOH "FF" STX and four characters before the data; ETX, check character and CR after it.
constexpr int kDataStart = 8;
constexpr int kTrailer = 3;

bool isHexText(const QByteArray& text)
{
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

int expectedDataLength(const AnswerExpectation& expected)
{
    switch (expected.shape) {
    case AnswerShape::Presence:
        // Two characters of tag type and fourteen of UID.
        return 16;
    case AnswerShape::BaudDigit:
        return 1;
    case AnswerShape::Counter:
        return 8;
    case AnswerShape::BlockData:
        return 2 * expected.dataBytes;
    case AnswerShape::Acknowledgement:
        break;
    }
    return 0;
}

} // namespace

QList<QByteArray> splitFrames(const QByteArray& received)
{
    QList<QByteArray> frames;
    qsizetype start = 0;
    while (start < received.size()) {
        const qsizetype cr = received.indexOf(kCr, start);
        // Example: A, CR, B, CR, C gives the frames A CR, B CR and C; an empty input gives no
        // frames.
        const qsizetype end = cr < 0 ? received.size() : cr + 1;
        frames.append(received.mid(start, end - start));
        start = end;
    }
    return frames;
}

QByteArray answerData(const QByteArray& frame)
{
    // A frame too short to hold the envelope gives no data, so the cut never runs out of range.
    if (frame.size() < kDataStart + kTrailer)
        return {};
    return frame.mid(kDataStart, frame.size() - kDataStart - kTrailer);
}

bool hasExpectedShape(const QByteArray& frame, const AnswerExpectation& expected)
{
    if (frame.size() < kDataStart + kTrailer || !frame.startsWith(QByteArray("\x01" "FF\x02", 4))
        || frame.at(frame.size() - kTrailer) != kEtx || !frame.endsWith(kCr))
        return false;
    const QByteArray data = answerData(frame);
    // A UID longer than 14 characters is taken by its first 14.
    const bool longerUid = expected.shape == AnswerShape::Presence && data.size() > expectedDataLength(expected);
    // An acknowledgement expects a data length of 0, so it passes only when nothing lies between
    // the four characters and ETX.
    if (data.size() != expectedDataLength(expected) && !longerUid)
        return false;
    switch (expected.shape) {
    case AnswerShape::Presence:
        return std::all_of(data.begin(), data.end(), [](char c) { return c != kCr && c != kEtx; });
    case AnswerShape::BaudDigit:
        return std::isdigit(static_cast<unsigned char>(data.at(0))) != 0;
    case AnswerShape::Counter:
    case AnswerShape::BlockData:
        return isHexText(data);
    case AnswerShape::Acknowledgement:
        break;
    }
    return true;
}

PresenceData parsePresence(const QByteArray& frame)
{
    const QByteArray data = answerData(frame);
    // Any UID characters beyond the fourteenth are dropped here.
    return {QString::fromLatin1(data.left(2)), QString::fromLatin1(data.mid(2, 14))};
}

int parseBaudDigit(const QByteArray& frame)
{
    // Example: the data character 7 gives 7.
    return answerData(frame).at(0) - '0';
}

QString parseCounterHex(const QByteArray& frame)
{
    return QString::fromLatin1(answerData(frame)).toUpper();
}

QString parseBlockHex(const QByteArray& frame)
{
    return QString::fromLatin1(answerData(frame)).toUpper();
}

} // namespace korvane
