#include "reader/reader_link.h"
#include "reader/serial_port_link.h"
#include "support/recording_operator.h"
#include "support/simulated_reader.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The demo tag's answers that do not depend on its contents.
const QByteArray kBaudAt115200 = buildFrame("2A007");
const QByteArray kConfigurationDone = buildFrame("2F00");

// The tool's serial path against korvane-reader-sim on a pseudo-terminal.
class Exchange : public ::testing::Test {
protected:
    void startReader(const QStringList& faults = {})
    {
        QStringList args = {"--demo"};
        for (const QString& fault : faults)
            args << "--fault" << fault;
        ASSERT_TRUE(reader.start(args)) << qPrintable(reader.errorText());
        serial.open(reader.portPath());
    }

    SimulatedReader reader;
    SerialPortLink serial;
    RecordingOperator op;
    ReaderLink link{serial, op};
};

TEST_F(Exchange, AnswerEndsAtItsCr)
{
    startReader();
    EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
    const QByteArray presence = link.exchange(frames::tagPresence, kExchangeWaitMs);
    EXPECT_EQ(link.checkResponse(presence), rsOk);
    EXPECT_EQ(presence.size(), 27);
    EXPECT_TRUE(presence.startsWith("\x01" "FF\x02" "18"));
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(op.console.size(), 24);
    EXPECT_EQ(op.console.mid(18), QStringList({"\r\nREADING DATA", "data string: " + QString::fromLatin1(presence),
                                               "size: 27", "hex: " + hexDump(presence),
                                               "crc: " + hexDump(presence.mid(25, 1)),
                                               "computed crc: " + hexDump(presence.mid(25, 1))}));
}

TEST_F(Exchange, BytesAfterTheCrWaitForTheNextRead)
{
    startReader();
    serial.write(frames::baudRateQuery + frames::bracketOpen);
    EXPECT_EQ(serial.read(kMaxAnswerLength, 5000, true), kBaudAt115200);
    EXPECT_EQ(serial.read(kMaxAnswerLength, 5000, true), kConfigurationDone);
}

TEST_F(Exchange, ReadStopsAtMaxBytes)
{
    startReader();
    serial.write(frames::baudRateQuery);
    EXPECT_EQ(serial.read(4, 5000, true), kBaudAt115200.left(4));
    EXPECT_EQ(serial.read(kMaxAnswerLength, 5000, true), kBaudAt115200.mid(4));
}

TEST_F(Exchange, LateAnswerIsDroppedBeforeTheNextRequest)
{
    // The second request is answered after its wait.
    startReader({"late:2"});
    EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
    const QByteArray missed = link.exchange(frames::tagPresence, kExchangeWaitMs);
    EXPECT_EQ(missed, QByteArray());
    EXPECT_EQ(link.checkResponse(missed), rsNak);
    // Let the late answer reach the input before the next request goes out.
    QThread::msleep(1000);
    EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Exchange, SplitAnswerIsJoined)
{
    startReader({"split:1"});
    EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
    EXPECT_EQ(link.exchange(frames::bracketClose, kExchangeWaitMs), kConfigurationDone);
}

TEST_F(Exchange, GarbageBeforeTheAnswerFailsTheCheck)
{
    startReader({"garbage:1"});
    const QByteArray answer = link.exchange(frames::baudRateQuery, kExchangeWaitMs);
    EXPECT_TRUE(answer.endsWith(kBaudAt115200));
    EXPECT_GT(answer.size(), kBaudAt115200.size());
    EXPECT_EQ(link.checkResponse(answer), rsWrongCrc);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, "Communication error: wrong CRC!");
}

TEST_F(Exchange, SilenceGivesAnEmptyAnswerAndNakWithoutABox)
{
    startReader({"silence:1"});
    const QByteArray answer = link.exchange(frames::tagPresence, kExchangeWaitMs);
    EXPECT_EQ(answer, QByteArray());
    EXPECT_EQ(op.console.last(), "Error: empty response! Please retry!");
    EXPECT_EQ(link.checkResponse(answer), rsNak);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Exchange, FixedWaitsReadWhatHasArrived)
{
    startReader({"split:2"});
    link.setPacing(ReaderPacing::FixedWaits);
    EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
    EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
    EXPECT_EQ(link.checkResponse(link.exchange(frames::tagPresence, kExchangeWaitMs)), rsOk);
}

TEST_F(Exchange, BracketFrameIsTracedButNotClassified)
{
    startReader();
    link.sendBracketFrame(true);
    link.sendBracketFrame(false);
    EXPECT_EQ(op.console.size(), 24);
    EXPECT_EQ(op.console[6], "\r\nREADING DATA");
    EXPECT_EQ(op.console[7], "data string: " + QString::fromLatin1(kConfigurationDone));
    EXPECT_EQ(op.console[13], QString::fromLatin1("data string: ") + QString::fromLatin1(frames::bracketClose));
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Exchange, ReaderThatDisappearsGivesPortError)
{
    startReader();
    EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
    const QString port = reader.portPath();
    reader.stop();
    try {
        link.exchange(frames::tagPresence, kExchangeWaitMs);
        FAIL() << "no port error";
    } catch (const PortError& error) {
        EXPECT_EQ(error.text(), QString("The serial port %1 is no longer available").arg(port));
    }
    EXPECT_FALSE(serial.isOpen());
    EXPECT_THROW(link.exchange(frames::tagPresence, kExchangeWaitMs), PortError);
}

} // namespace
