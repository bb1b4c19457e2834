#include "sim/demo_tag.h"
#include "support/simulated_reader.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

const QByteArray kPresence = QByteArray::fromHex("01464602313803090D");
const QByteArray kNoTag = QByteArray::fromHex("01464602453230310376" "0D");

// Writes one request and collects the answer up to its CR (or whatever came before the safety net).
QByteArray exchange(QSerialPort& port, const QByteArray& request)
{
    port.write(request);
    port.waitForBytesWritten(1000);
    QByteArray answer;
    QDeadlineTimer deadline(5000);
    while (!answer.contains('\r') && !deadline.hasExpired()) {
        if (port.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            answer += port.readAll();
    }
    return answer;
}

class SimulatedReaderTest : public ::testing::Test {
protected:
    bool openPort()
    {
        port.setPortName(reader.portPath());
        port.setBaudRate(QSerialPort::Baud115200);
        return port.open(QIODevice::ReadWrite);
    }

    SimulatedReader reader;
    QSerialPort port;
};

TEST_F(SimulatedReaderTest, AnswersTagPresenceOverThePseudoTerminal)
{
    ASSERT_TRUE(reader.start({"--demo"})) << reader.errorText().toStdString();
    ASSERT_TRUE(openPort()) << port.errorString().toStdString();
    const QByteArray tag = demoTag().tagType() + demoTag().uid();
    EXPECT_EQ(exchange(port, kPresence), QByteArray("\x01" "FF\x02" "1800") + tag + QByteArray("\x03\x02\r", 3));
}

TEST_F(SimulatedReaderTest, AnswersWithoutTagAndKeepsServingAfterThePortIsReopened)
{
    ASSERT_TRUE(reader.start({"--no-tag"}));
    ASSERT_TRUE(openPort());
    EXPECT_EQ(exchange(port, kPresence), kNoTag);
    port.close();
    ASSERT_TRUE(openPort());
    EXPECT_EQ(exchange(port, kPresence), kNoTag);
}

TEST_F(SimulatedReaderTest, SavesEveryWriteToTheTagImage)
{
    ASSERT_TRUE(reader.startWithTag(TagMemory()));
    ASSERT_TRUE(openPort());
    // E3 000001 30 04 0000 0002 2C01: 300 into ID.
    const QByteArray write("\x01" "FF\x02" "E3000001300400000002" "2C01" "\x03\x02\r");
    ASSERT_EQ(exchange(port, write), QByteArray("\x01" "FF\x02" "E300" "\x03\x76\r"));
    const auto saved = reader.savedTag();
    ASSERT_TRUE(saved) << reader.errorText().toStdString();
    EXPECT_EQ(saved->bank(4).left(2), QByteArray::fromHex("2C01"));
    EXPECT_EQ(saved->counter(TagMemory::counterNS), 1u);
}

TEST_F(SimulatedReaderTest, LinkPointsToThePortAndGoesAwayOnStop)
{
    QTemporaryDir folder;
    const QString link = folder.filePath("reader");
    ASSERT_TRUE(reader.start({"--link", link}));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), reader.portPath());
    reader.stop();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST_F(SimulatedReaderTest, RefusesWrongOptions)
{
    EXPECT_FALSE(reader.start({"--profile", "slow"}));
    EXPECT_FALSE(reader.isRunning());
}

} // namespace
} // namespace korvane
