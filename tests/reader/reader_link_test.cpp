/*
 * Checks how ReaderLink traces frames to the operator console, how hexDump spells bytes, how
 * checkAnswer judges a received answer against the shape its request expects, and how the answer
 * parsers take their fields. It also checks how the link and SerialPortLink behave on a port that
 * was never opened, and how a pause ends early once cancelled. The fixture builds one ReaderLink
 * over a SerialPortLink and a RecordingOperator, and its tests read back what the link wrote to
 * the recorded console.
 */
#include "reader/reader_link.h"
#include "reader/serial_port_link.h"
#include "support/recording_operator.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;

namespace {

class ReaderLinkTrace : public ::testing::Test {
protected:
    SerialPortLink serial;
    RecordingOperator op;
    // The link is built from serial and op, so both must be declared above it: members are
    // initialised in declaration order. The serial port is never opened in this fixture.
    ReaderLink link{serial, op};
};

TEST_F(ReaderLinkTrace, TagPresenceRequestGivesSixLines)
{
    link.traceFrame(frames::tagPresence, ReaderLink::Direction::Outgoing);
    // Size counts every byte, including the control characters and the closing CR. The hex line is
    // the hexDump of the whole frame. The crc line is the received check byte, and the computed
    // crc line is what the link works out itself.
    const QStringList expected = {
        "\r\nWRITING DATA",
        QString::fromLatin1("data string: \x01" "FF\x02" "18\x03\x09\r"),
        "size: 9",
        "hex: 0x01464602313803090D",
        "crc: 0x09",
        "computed crc: 0x09",
    };
    EXPECT_EQ(op.console, expected);
}

// The trace does not reject a frame. With a lone CR, the crc field stays blank while the computed
// value is 0x00. A mismatch such as 0x07 against 0xE9 is only shown side by side.
TEST_F(ReaderLinkTrace, IncomingTextsOfEachLength)
{
    const struct {
        const char* name;
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"empty", QByteArray(), {"\r\nREADING DATA", "Error: empty response! Please retry!"}},
        {"one character",
         QByteArray("\r"),
         {"\r\nREADING DATA", "data string: \r", "size: 1", "hex: 0x0D", "crc: ", "computed crc: 0x00"}},
        {"wrong check and a high byte",
         QByteArray("\x01" "FF\x02\xE9\x03\x07\r"),
         {"\r\nREADING DATA", QString::fromLatin1("data string: \x01" "FF\x02\xE9\x03\x07\r"), "size: 8",
          "hex: 0x01464602E903070D", "crc: 0x07", "computed crc: 0xE9"}},
    };
    for (const auto& c : cases) {
        // The fixture's operator is shared by every case, so without clearing it each case would
        // see the lines of the cases before it.
        op.clear();
        link.traceFrame(c.text, ReaderLink::Direction::Incoming);
        EXPECT_EQ(op.console, c.lines) << c.name;
    }
}

// Empty input gives an empty string, not a bare "0x". Otherwise the output is "0x" followed by two
// upper-case digits per byte, so 0x0a 0xff becomes "0x0AFF".
TEST(HexDump, TwoUpperCaseDigitsPerCharacter)
{
    const struct {
        QByteArray text;
        QString dump;
    } cases[] = {
        {QByteArray(), ""},
        {QByteArray(1, '\0'), "0x00"},
        {QByteArray("\x0a\xff", 2), "0x0AFF"},
        {frames::tagPresence, "0x01464602313803090D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexDump(c.text), c.dump);
}

// An answer counts only as exactly one frame of the shape its request expects.
TEST(CheckAnswer, OneFrameOfTheExpectedShape)
{
    const AnswerExpectation presence{AnswerShape::Presence};
    const AnswerExpectation counter{AnswerShape::Counter};
    // Two bytes of block data means exactly four hex characters after the E200 code. Fewer
    // characters, or a non-hex one, make the answer unexpected.
    const AnswerExpectation twoBytes = AnswerExpectation::blockData(2);
    const AnswerExpectation ack{AnswerShape::Acknowledgement};
    // One good frame is reused whole, doubled, tripled, followed by a stray byte and cut to its
    // first ten bytes.
    const QByteArray block = buildFrame("E200D204");
    // A presence answer needs at least the 20 payload characters of the first case; 18 or 19 fail,
    // and longer ones pass. Anything after one frame counts as more than one answer. Silence gives
    // rsNak with an empty message.
    const struct {
        const char* name;
        QByteArray received;
        AnswerExpectation expected;
        ReaderStatus status;
        const char* message;
    } cases[] = {
        {"presence", buildFrame("1800E0E0040150ABCDEF"), presence, rsOk, ""},
        {"presence with a short UID", buildFrame("1800E0E0040150ABCD"), presence, rsBadAnswer,
         "Communication error: unexpected answer!"},
        {"presence with a UID one character short", buildFrame("1800E0E0040150ABCDE"), presence, rsBadAnswer,
         "Communication error: unexpected answer!"},
        {"presence with a longer UID", buildFrame("1800E0E0040150ABCDEF0"), presence, rsOk, ""},
        {"presence with a much longer UID", buildFrame("1800E0E0040150ABCDEF0123456789ABCDEF"), presence, rsOk, ""},
        {"block data", block, twoBytes, rsOk, ""},
        {"lower-case block data", buildFrame("E200d204"), twoBytes, rsOk, ""},
        {"block data one byte short", buildFrame("E200D2"), twoBytes, rsBadAnswer,
         "Communication error: unexpected answer!"},
        {"block data that is not hex", buildFrame("E200D2G4"), twoBytes, rsBadAnswer,
         "Communication error: unexpected answer!"},
        {"a counter answer for a block read", buildFrame("E10000025910"), twoBytes, rsBadAnswer,
         "Communication error: unexpected answer!"},
        {"counter", buildFrame("E10000025910"), counter, rsOk, ""},
        {"acknowledgement", buildFrame("E300"), ack, rsOk, ""},
        {"block data for a write", block, ack, rsBadAnswer, "Communication error: unexpected answer!"},
        {"two good frames", block + block, twoBytes, rsBadAnswer, "Communication error: more than one answer!"},
        {"three frames whose checks cancel out", block + block + block, twoBytes, rsBadAnswer,
         "Communication error: more than one answer!"},
        {"a frame and a stray byte", block + "x", twoBytes, rsBadAnswer,
         "Communication error: more than one answer!"},
        {"a frame cut short", block.left(10), twoBytes, rsWrongCrc, "Communication error: wrong CRC!"},
        {"no tag", answers::blockReadNoTag, twoBytes, rsNoTag, "Communication error: TAG not present!"},
        {"NAK", answers::nak, ack, rsNak, "Communication error: received <NAK>!"},
        {"silence", QByteArray(), twoBytes, rsNak, ""},
    };
    for (const auto& c : cases) {
        const ResponseCheck check = checkAnswer(c.received, c.expected);
        EXPECT_EQ(int(check.status), int(c.status)) << c.name;
        EXPECT_EQ(check.message.toStdString(), c.message) << c.name;
    }
}

// Counting the four header bytes, character nine is the fifth payload character, just past a
// four-character code such as 1800 or E200. Hex fields come back upper-cased.
TEST(AnswerParsers, TakeTheirFieldsFromCharacterNine)
{
    const PresenceData presence = parsePresence(buildFrame("1800E0E0040150ABCDEF"));
    EXPECT_EQ(presence.tagType, "E0");
    EXPECT_EQ(presence.tagUId, "E0040150ABCDEF");
    // Of a longer UID, the first 14 characters; the rest is ignored.
    for (const char* longer : {"1800E0E0040150ABCDEF0", "1800E0E0040150ABCDEF0123456789ABCDEF"}) {
        const PresenceData first14 = parsePresence(buildFrame(longer));
        EXPECT_EQ(first14.tagType, "E0") << longer;
        EXPECT_EQ(first14.tagUId, "E0040150ABCDEF") << longer;
    }
    EXPECT_EQ(parseBaudDigit(buildFrame("2A007")), 7);
    EXPECT_EQ(parseCounterHex(buildFrame("E1000002591a")), "0002591A");
    EXPECT_EQ(parseBlockHex(buildFrame("E200d204")), "D204");
}

// The fixture never opens its port, so every exchange must throw PortError rather than send.
TEST_F(ReaderLinkTrace, TransactionOnAClosedPortThrowsPortError)
{
    try {
        link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs);
        FAIL() << "no port error";
    } catch (const PortError& error) {
        EXPECT_EQ(error.text(), "The serial port is not open");
    }
    EXPECT_THROW(link.sendBracketFrame(true), PortError);
}

// Cancelling before a ten-minute pause must end it at once. The cancel flag survives the pause
// until clearCancel, and a zero pause does not set it.
TEST_F(ReaderLinkTrace, PauseEndsWhenCancelled)
{
    link.requestCancel();
    link.pause(600000);
    EXPECT_TRUE(link.cancelled());
    link.clearCancel();
    link.pause(0);
    EXPECT_FALSE(link.cancelled());
}

// A failed open throws PortError naming the path, then the reason, and leaves the port closed.
// Each call after that must also throw.
TEST(SerialPortLink, OpeningAMissingPortNamesIt)
{
    SerialPortLink serial;
    try {
        serial.open("/dev/korvane-no-such-port");
        FAIL() << "no port error";
    } catch (const PortError& error) {
        EXPECT_TRUE(error.text().startsWith("Cannot open the serial port /dev/korvane-no-such-port: "))
            << qPrintable(error.text());
    }
    EXPECT_FALSE(serial.isOpen());
    // Each call captures the port by reference, so one loop can run them all against the same
    // unopened port.
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"write", [&] { serial.write("x"); }},
        {"read", [&] { serial.read(1, 0, true); }},
        {"discard", [&] { serial.discardInput(); }},
        {"baud rate", [&] { serial.setBaudRate(19200); }},
    };
    for (const auto& c : calls)
        EXPECT_THROW(c.call(), PortError) << c.name;
}

} // namespace
