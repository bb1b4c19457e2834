#pragma once

#include "reader/frame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane {

// The shape of the one answer a request expects. Every answer carries its data from
// character 9 up to its ETX; characters 5 to 8 are not interpreted.
enum class AnswerShape {
    Presence,        // tag type (2 characters) and UID (14 characters; of a longer one, the first 14)
    BaudDigit,       // one decimal digit
    Counter,         // 8 hexadecimal digits
    BlockData,       // two hexadecimal digits per requested byte
    Acknowledgement, // no data
};

struct AnswerExpectation {
    AnswerShape shape = AnswerShape::Acknowledgement;
    int dataBytes = 0; // BlockData only

    static AnswerExpectation blockData(int bytes) { return {AnswerShape::BlockData, bytes}; }
};

// What arrived in one exchange, cut after every CR; a rest without CR is the last item.
QList<QByteArray> splitFrames(const QByteArray& received);

// True when a frame the reader sent in the answer envelope carries data of the expected shape.
bool hasExpectedShape(const QByteArray& frame, const AnswerExpectation& expected);

// The data field of an envelope frame: from character 9 up to its ETX.
QByteArray answerData(const QByteArray& frame);

// Typed views of a frame that passed hasExpectedShape.
// 01 46 46 02 "1800" type UID 03 check 0D
struct PresenceData {
    QString tagType;
    QString tagUId;
};
PresenceData parsePresence(const QByteArray& frame);
// 01 46 46 02 "2A00" "7" 03 check 0D: the reader's rate digit, 7 for 115200 baud.
int parseBaudDigit(const QByteArray& frame);
// 01 46 46 02 "E100" 8 hex digits 03 check 0D: the counter, most significant digit first.
QString parseCounterHex(const QByteArray& frame);
// 01 46 46 02 "E200" 2n hex digits 03 check 0D: the bytes in tag order, upper-case hex.
QString parseBlockHex(const QByteArray& frame);

} // namespace korvane
