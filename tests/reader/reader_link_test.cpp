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
    ReaderLink link{serial, op};
};

TEST_F(ReaderLinkTrace, TagPresenceRequestGivesSixLines)
{
    link.traceFrame(frames::tagPresence, ReaderLink::Direction::Outgoing);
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
        op.clear();
        link.traceFrame(c.text, ReaderLink::Direction::Incoming);
        EXPECT_EQ(op.console, c.lines) << c.name;
    }
}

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

TEST_F(ReaderLinkTrace, CheckResponseShowsTheErrorBoxOfAFailure)
{
    EXPECT_EQ(link.checkResponse(answers::blockReadNoTag), rsNoTag);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(op.messages[0].title, "KORVANE RFID");
    EXPECT_EQ(op.messages[0].text, "Communication error: TAG not present!");
}

TEST_F(ReaderLinkTrace, CheckResponseIsSilentForOkAndEmpty)
{
    EXPECT_EQ(link.checkResponse(buildFrame("18E0E0040150ABCDEF12")), rsOk);
    EXPECT_EQ(link.checkResponse(QByteArray()), rsNak);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(ReaderLinkTrace, ExchangeOnAClosedPortThrowsPortError)
{
    try {
        link.exchange(frames::tagPresence, kExchangeWaitMs);
        FAIL() << "no port error";
    } catch (const PortError& error) {
        EXPECT_EQ(error.text(), "The serial port is not open");
    }
    EXPECT_THROW(link.sendBracketFrame(true), PortError);
}

TEST_F(ReaderLinkTrace, PauseEndsWhenCancelled)
{
    link.requestCancel();
    link.pause(600000);
    EXPECT_TRUE(link.cancelled());
    link.clearCancel();
    link.pause(0);
    EXPECT_FALSE(link.cancelled());
}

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
