#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace korvane {

// Outcome of one exchange with the reader.
enum ReaderStatus : std::uint8_t {
    rsOk = 0,
    rsNak = 1,
    rsTransactionError = 2,
    rsNoTag = 3,
    rsWrongCrc = 4,
    rsInvalidCode = 5,
    // An answer in the right envelope that is not the one its request expects: another
    // request's answer, several answers run together, or data of the wrong length.
    rsBadAnswer = 6,
};

// "OK", "NAK ERR.", ...
QString statusText(ReaderStatus status);

// Block check character over every byte of text.
char computeBcc(const QByteArray& text);
char hexDigit(int value);

// SOH "FF" STX payload ETX, its check character, CR.
QByteArray buildFrame(const QByteArray& payload);

QByteArray buildReadFrame(std::uint32_t area, std::uint32_t bank, std::uint32_t offset, std::uint32_t length);
// Writes data (at most 64 bytes, the reader's block) from offset: its length is the frame's.
QByteArray buildWriteFrame(std::uint32_t area, std::uint32_t bank, std::uint32_t offset, const QByteArray& data);

// The nine requests that never change.
namespace frames {
extern const QByteArray tagPresence;
extern const QByteArray baudRateQuery;
extern const QByteArray bracketOpen;
extern const QByteArray bracketClose;
extern const QByteArray baudRateSwitch;
extern const QByteArray counterReadCL;
extern const QByteArray counterReadNS;
extern const QByteArray counterResetCL;
extern const QByteArray counterResetNS;
} // namespace frames

// The reader's answers that classifyResponse recognises as failures.
namespace answers {
extern const QByteArray nak;
extern const QByteArray blockReadTransactionError;  // "E202"
extern const QByteArray blockReadNoTag;             // "E201"
extern const QByteArray blockWriteNoTag;            // "E301"
extern const QByteArray blockWriteTransactionError; // "E302"
extern const QByteArray invalidCode;                // "0000000000"
} // namespace answers

// Classification of one answer: the status and the error box text (empty when no box).
struct ResponseCheck {
    ReaderStatus status = rsNak;
    QString message;
};
ResponseCheck classifyResponse(const QByteArray& answer);

} // namespace korvane
