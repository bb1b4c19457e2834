/*
 * Checks frame.h's pure helpers without a reader: the fixed request frames and canned answers
 * against hex tables, computeBcc, hexDigit, statusText, the block read and write builders, and
 * classifyResponse. Each test is a table of inputs and expected outputs, run in a loop that names
 * the failing case by its name or hex.
 */
#include "reader/frame.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

QByteArray hex(const char* digits)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the spaces in the tables
    // are only for reading.
    return QByteArray::fromHex(digits);
}

struct FixedFrameCase {
    const char* name;
    // The frame is held by reference, so the table compares the library's own constants.
    const QByteArray& frame;
    const char* bytes;
};

TEST(FixedFrames, EqualTheByteTables)
{
    const FixedFrameCase cases[] = {
        {"tag presence", frames::tagPresence, "01464602313803090D"},
        {"baud-rate query", frames::baudRateQuery, "01464602324103730D"},
        {"bracket open", frames::bracketOpen, "014646023246464637383130303030303031303103 7A0D"},
        {"bracket close", frames::bracketClose, "0146460232464646373831303030303030313030037B0D"},
        {"baud-rate switch", frames::baudRateSwitch, "0146460232464646373831303031303030313030037A0D"},
        {"counter read CL", frames::counterReadCL, "014646024531303003740D"},
        {"counter read NS", frames::counterReadNS, "0146460245313031 03750D"},
        {"counter reset CL", frames::counterResetCL, "0146460245303030 03750D"},
        {"counter reset NS", frames::counterResetNS, "0146460245303031 03740D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frame.toHex(' ').toUpper(), hex(c.bytes).toHex(' ').toUpper()) << c.name;
}

TEST(ComputeBcc, XorWithTheThreeRaisedValues)
{
    const struct {
        QByteArray text;
        char bcc;
    } cases[] = {
        {hex("01464602453230303030303133303031303043323030343003"), 0x02}, // the E2 example XORs to 0x01
        {hex("04"), 0x05},
        {hex("0D"), 0x0E},
        {hex("01"), 0x02},
        {hex("014646023138 03"), 0x09},                                    // SOH FF STX "18" ETX
        {QByteArray("\x01" "FF\x02" "0000000000\x03", 15), 0x00},          // invalid-code answer: 0 stands
        {hex("014646 15"), 0x14},                                         // NAK answer
        {QByteArray(), 0x00},
        {hex("FF0F"), char(0xF0)},
        {hex("020F"), 0x0E},                                              // 0x0D raised, not 0x0D itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(quint8(computeBcc(c.text)), quint8(c.bcc)) << c.text.toHex().constData();
}

TEST(HexDigit, UpperCaseDigitsForEachNibble)
{
    const QByteArray digits = "0123456789ABCDEF";
    for (int value = 0; value < 16; ++value)
        EXPECT_EQ(hexDigit(value), digits.at(value));
}

TEST(StatusText, OneTextPerStatus)
{
    const struct {
        ReaderStatus status;
        const char* text;
    } cases[] = {
        {rsOk, "OK"},
        {rsNak, "NAK ERR."},
        {rsTransactionError, "TRANS. ERR."},
        {rsNoTag, "NO TAG ERR."},
        {rsWrongCrc, "WRONG CRC ERR."},
        {rsInvalidCode, "INVALID CODE ERR."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusText(c.status), QString::fromLatin1(c.text));
}

TEST(BuildReadFrame, GivesTheBlockReadRequest)
{
    // This is the read request for area 1, bank 1, offset 194 and length 64, compared with its
    // full expected bytes.
    EXPECT_EQ(buildReadFrame(1, 1, 194, 64), hex("0146460245323030303030313330303130304332303034300302 0D"));
}

// Going by the cases, the area keeps its low 24 bits (0x1ABCDEF gives ABCDEF), the bank its low 8
// (0x1FF gives FF), and the offset and length their low 16 (0x12345 gives 2345, 0x10040 gives
// 0040).
TEST(BuildReadFrame, KeepsTheLowBitsOfEachField)
{
    const struct {
        std::uint32_t area, bank, offset, length;
        const char* fields;
    } cases[] = {
        {1, 1, 386, 64, "E2000001300101820040"},
        {1, 1, 0x12345, 0x10040, "E2000001300123450040"},
        {0x1ABCDEF, 0x1FF, 0, 1, "E2ABCDEF30FF00000001"},
    };
    for (const auto& c : cases) {
        const QByteArray frame = buildReadFrame(c.area, c.bank, c.offset, c.length);
        // The 20 field characters start at index 4. The check byte at 25 covers the first 25
        // bytes, and the frame ends in CR for 27 bytes in all.
        EXPECT_EQ(frame.mid(4, 20), QByteArray(c.fields));
        EXPECT_EQ(frame.size(), 27);
        EXPECT_EQ(frame.at(25), computeBcc(frame.left(25)));
        EXPECT_EQ(frame.right(1), QByteArray("\r"));
    }
}

// The data goes as two upper-case hex digits per byte; its size is the length field.
TEST(BuildWriteFrame, DataBytesAsHexDigits)
{
    const struct {
        std::uint32_t offset;
        QByteArray data;
        const char* fields;
    } cases[] = {
        {0, QByteArray::fromHex("2C01"), "E30000013004000000022C01"},
        {0, QByteArray::fromHex("fbff"), "E3000001300400000002FBFF"},
        {0x1C2, QByteArray("AB\0", 3), "E3000001300401C20003414200"},
        {0, QByteArray("\xe9\x00\x7f", 3), "E3000001300400000003E9007F"},
        {0, QByteArray(64, '\xff'), nullptr},
    };
    for (const auto& c : cases) {
        const QByteArray frame = buildWriteFrame(1, 4, c.offset, c.data);
        const QByteArray fields = c.fields ? QByteArray(c.fields)
                                           : QByteArray("E3000001300400000040") + QByteArray(128, 'F');
        // The expected frame is built with buildFrame from the field text, so this test checks
        // only the fields and leaves the wrapper to buildFrame.
        EXPECT_EQ(frame, buildFrame(fields)) << c.data.toHex().toStdString();
    }
}

TEST(BuildWriteFrame, WriteExampleHasCheckCharacter02)
{
    const QByteArray frame = buildWriteFrame(1, 4, 0, QByteArray::fromHex("2C01"));
    // This one case spells out the whole frame, wrapper and check byte included, with no help from
    // buildFrame.
    EXPECT_EQ(frame, QByteArray("\x01" "FF\x02" "E30000013004000000022C01\x03\x02\r"));
}

// Going by the cases, empty input is NAK with no message, and each listed error answer with a
// correct check maps to its status. A wrong check, a stray trailing byte or two answers joined
// together all give wrong CRC. An unknown or lower-case error code, and a two-byte answer, pass as
// OK.
TEST(ClassifyResponse, KnownAnswersInOrder)
{
    const QString wrongCrc = "Communication error: wrong CRC!";
    const struct {
        const char* name;
        QByteArray answer;
        ReaderStatus status;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), rsNak, ""},
        {"NAK", hex("014646 15 14 0D"), rsNak, "Communication error: received <NAK>!"},
        {"E202", hex("0146460245323032 03 75 0D"), rsTransactionError,
         "Communication error: transaction error or not supported blocks!"},
        {"E201", hex("0146460245323031 03 76 0D"), rsNoTag, "Communication error: TAG not present!"},
        {"E301", hex("0146460245333031 03 77 0D"), rsNoTag, "Communication error: TAG not present!"},
        {"E302", hex("0146460245333032 03 74 0D"), rsTransactionError, "Communication error: transaction error!"},
        {"invalid code", hex("01464602 30303030303030303030 03 00 0D"), rsInvalidCode,
         "Communication error: invalid code detected!"},
        {"E202 with a wrong check", hex("0146460245323032 03 76 0D"), rsWrongCrc, wrongCrc},
        {"NAK with a wrong check", hex("014646 15 15 0D"), rsWrongCrc, wrongCrc},
        {"E201 and a stray byte", hex("0146460245323031 03 76 0D 41"), rsWrongCrc, wrongCrc},
        {"two answers together", hex("0146460245323031 03 76 0D") + frames::tagPresence, rsWrongCrc, wrongCrc},
        {"one character", hex("0D"), rsWrongCrc, wrongCrc},
        {"two characters", hex("000D"), rsOk, ""},
        {"tag presence answer", buildFrame("18E0E0040150ABCDEF12"), rsOk, ""},
        {"unknown error code", buildFrame("E203"), rsOk, ""},
        {"lower-case E202", buildFrame("e202"), rsOk, ""},
    };
    for (const auto& c : cases) {
        const ResponseCheck check = classifyResponse(c.answer);
        EXPECT_EQ(check.status, c.status) << c.name;
        // The message is checked as well as the status, because the link shows that text to the
        // operator, as the exchange tests' boxes show.
        EXPECT_EQ(check.message, c.message) << c.name;
    }
}

TEST(Answers, EqualTheByteTables)
{
    // The canned answers must equal the same byte tables that classifyResponse is tested against
    // above.
    EXPECT_EQ(answers::nak, hex("01464615140D"));
    EXPECT_EQ(answers::blockReadTransactionError, hex("0146460245323032 03 75 0D"));
    EXPECT_EQ(answers::blockReadNoTag, hex("0146460245323031 03 76 0D"));
    EXPECT_EQ(answers::blockWriteNoTag, hex("0146460245333031 03 77 0D"));
    EXPECT_EQ(answers::blockWriteTransactionError, hex("0146460245333032 03 74 0D"));
    EXPECT_EQ(answers::invalidCode, hex("01464602 30303030303030303030 03 00 0D"));
}

} // namespace
