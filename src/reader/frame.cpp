/*
 * Builds the frames sent to the reader and classifies its answers. buildFrame assembles every
 * request as SOH, "FF", STX, the payload, ETX, a check character and CR. Read and write requests
 * put command, area, bank, offset and length into fixed-width hex fields. The constant requests
 * and the known failure answers are built once. classifyResponse first checks an answer's check
 * character, then compares the answer with the known failure answers.
 */
#include "reader/frame.h"

#include <array>

namespace korvane {

namespace {

constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kCr = 0x0D;
constexpr char kNak = 0x15;

// The low 4*width bits of value as width upper-case hexadecimal digits, most significant first.
QByteArray hexField(std::uint64_t value, int width)
{
    // Example: 0xC2 with width 4 gives 00C2; bits above 4*width are dropped.
    QByteArray field(width, '0');
    for (int i = width - 1; i >= 0; --i) {
        field[i] = hexDigit(int(value & 0xF));
        value >>= 4;
    }
    return field;
}

// E2 000001 30 01 00C2 0040: command, area, "30", bank, offset, length.
QByteArray addressFields(const char* command, std::uint32_t area, std::uint32_t bank, std::uint32_t offset,
                         std::uint32_t length)
{
    return QByteArray(command) + hexField(area, 6) + "30" + hexField(bank, 2) + hexField(offset, 4)
        + hexField(length, 4);
}

QByteArray bytes(std::initializer_list<int> codes)
{
    QByteArray result;
    for (int code : codes)
        result += char(code);
    return result;
}

} // namespace

QString statusText(ReaderStatus status)
{
    static const std::array<const char*, 7> texts = {
        "OK", "NAK ERR.", "TRANS. ERR.", "NO TAG ERR.", "WRONG CRC ERR.", "INVALID CODE ERR.", "BAD ANSWER ERR.",
    };
    // The status indexes the table directly, so the order of the texts follows the enum's values;
    // any other value gives empty text.
    return status < texts.size() ? QString::fromLatin1(texts[status]) : QString();
}

char computeBcc(const QByteArray& text)
{
    // XOR of every byte. A result of 1, 4 or 13 is raised by one to 2, 5 or 14, and
    // classifyResponse compares against this same function, so its check includes that step.
    unsigned char bcc = 0;
    for (char c : text)
        bcc ^= static_cast<unsigned char>(c);
    // 1, 4 and 13 would read as SOH, EOT and CR on the line.
    if (bcc == 0x01 || bcc == 0x04 || bcc == 0x0D)
        ++bcc;
    return char(bcc);
}

char hexDigit(int value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

QByteArray buildFrame(const QByteArray& payload)
{
    QByteArray frame = QByteArray(1, kSoh) + "FF" + kStx + payload + kEtx;
    // The check character covers everything from SOH through ETX; only the CR is outside it.
    frame += computeBcc(frame);
    frame += kCr;
    return frame;
}

QByteArray buildReadFrame(std::uint32_t area, std::uint32_t bank, std::uint32_t offset, std::uint32_t length)
{
    return buildFrame(addressFields("E2", area, bank, offset, length));
}

QByteArray buildWriteFrame(std::uint32_t area, std::uint32_t bank, std::uint32_t offset, const QByteArray& data)
{
    // The length field counts bytes while the data goes as two upper-case hex digits per byte: the
    // two bytes AB 01 give length 0002 and data AB01.
    return buildFrame(addressFields("E3", area, bank, offset, std::uint32_t(data.size())) + data.toHex().toUpper());
}

namespace frames {
const QByteArray tagPresence = buildFrame("18");
const QByteArray baudRateQuery = buildFrame("2A");
const QByteArray bracketOpen = buildFrame("2FFF781000000101");
const QByteArray bracketClose = buildFrame("2FFF781000000100");
const QByteArray baudRateSwitch = buildFrame("2FFF781001000100");
const QByteArray counterReadCL = buildFrame("E100");
const QByteArray counterReadNS = buildFrame("E101");
const QByteArray counterResetCL = buildFrame("E000");
const QByteArray counterResetNS = buildFrame("E001");
} // namespace frames

namespace answers {
// Unlike the other answers, this one is not built by buildFrame: it has no STX or ETX and is six
// bytes long.
const QByteArray nak = bytes({kSoh, 'F', 'F', kNak, 0x14, kCr});
const QByteArray blockReadTransactionError = buildFrame("E202");
const QByteArray blockReadNoTag = buildFrame("E201");
const QByteArray blockWriteNoTag = buildFrame("E301");
const QByteArray blockWriteTransactionError = buildFrame("E302");
const QByteArray invalidCode = buildFrame("0000000000");
} // namespace answers

ResponseCheck classifyResponse(const QByteArray& answer)
{
    // An empty answer counts as NAK but carries no message, so no error box is shown.
    if (answer.isEmpty())
        return {rsNak, {}};
    // A single character has no room for a check character: it cannot be a valid answer.
    const qsizetype body = answer.size() - 2;
    // The check character sits just before the final CR and covers everything before it. The CRC
    // test comes first, so any answer matched below has already passed it.
    if (body < 0 || answer.at(body) != computeBcc(answer.left(body)))
        return {rsWrongCrc, QStringLiteral("Communication error: wrong CRC!")};
    if (answer == answers::nak)
        return {rsNak, QStringLiteral("Communication error: received <NAK>!")};
    if (answer == answers::blockReadTransactionError)
        return {rsTransactionError,
                QStringLiteral("Communication error: transaction error or not supported blocks!")};
    if (answer == answers::blockReadNoTag || answer == answers::blockWriteNoTag)
        return {rsNoTag, QStringLiteral("Communication error: TAG not present!")};
    if (answer == answers::blockWriteTransactionError)
        return {rsTransactionError, QStringLiteral("Communication error: transaction error!")};
    if (answer == answers::invalidCode)
        return {rsInvalidCode, QStringLiteral("Communication error: invalid code detected!")};
    // Any other answer with a valid check character is OK here.
    return {rsOk, {}};
}

} // namespace korvane
