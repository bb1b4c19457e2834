/*
 * Starts the simulator through SimulatedReader, talks to it through a QSerialPort opened on its
 * port path, and checks the raw answer bytes. The tests cover reopening the port, saving the tag
 * image, restarting from an image, the start baud and faults as seen on the line, and the symlink
 * option. Each test starts the reader before opening the port, because openPort takes the port
 * name from the running reader.
 */
#include "reader/frame.h"
#include "sim/demo_tag.h"
#include "support/simulated_reader.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// The same bytes as the no-tag answer used in the simulator table tests.
const QByteArray kNoTag = QByteArray::fromHex("01464602453230310376" "0D");

void send(QSerialPort& port, const QByteArray& request)
{
    port.write(request);
    // Waits up to one second for the bytes to leave before the caller starts reading.
    port.waitForBytesWritten(1000);
}

// Collects answers up to their count-th CR (or whatever came before the safety net).
QByteArray readAnswers(QSerialPort& port, int count)
{
    QByteArray answers;
    QDeadlineTimer deadline(5000);
    // Stops at the count-th CR or after 5 seconds, whichever comes first. On timeout it returns
    // whatever arrived, so a failing comparison shows the partial answer.
    while (answers.count('\r') < count && !deadline.hasExpired()) {
        if (port.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            answers += port.readAll();
    }
    return answers;
}

// Writes one request and collects the answer up to its CR.
QByteArray exchange(QSerialPort& port, const QByteArray& request)
{
    send(port, request);
    return readAnswers(port, 1);
}

class SimulatedReaderTest : public ::testing::Test {
protected:
    bool openPort()
    {
        port.setPortName(reader.portPath());
        // Every test opens at 115200, even when the reader starts at 19200, so the start baud only
        // shapes what the simulator answers.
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
    // The tag type and UID follow the presence code in the answer, as in the simulator table test.
    EXPECT_EQ(exchange(port, frames::tagPresence), QByteArray("\x01" "FF\x02" "1800") + tag + QByteArray("\x03\x02\r", 3));
}

TEST_F(SimulatedReaderTest, AnswersWithoutTagAndKeepsServingAfterThePortIsReopened)
{
    ASSERT_TRUE(reader.start({"--no-tag"}));
    ASSERT_TRUE(openPort());
    EXPECT_EQ(exchange(port, frames::tagPresence), kNoTag);
    port.close();
    // The reader must keep serving a second client after the first one closes the port.
    ASSERT_TRUE(openPort());
    EXPECT_EQ(exchange(port, frames::tagPresence), kNoTag);
}

TEST_F(SimulatedReaderTest, SavesEveryWriteToTheTagImage)
{
    // A blank tag, so the write's effect and the NS count are easy to see.
    ASSERT_TRUE(reader.startWithTag(TagMemory()));
    ASSERT_TRUE(openPort());
    ASSERT_EQ(exchange(port, buildWriteFrame(1, 4, 0, 2, pkUnsigned, 2, "300")), QByteArray("\x01" "FF\x02" "E300" "\x03\x76\r"));
    const auto saved = reader.savedTag();
    ASSERT_TRUE(saved) << reader.errorText().toStdString();
    // The unsigned value 300 is 0x012C, stored low byte first as 2C 01 in the first two bytes of
    // bank 4.
    EXPECT_EQ(saved->bank(4).left(2), QByteArray::fromHex("2C01"));
    // One write on a blank tag brings NS from 0 to 1.
    EXPECT_EQ(saved->counter(TagMemory::counterNS), 1u);
}

TEST_F(SimulatedReaderTest, TagImageOutlivesARestart)
{
    // With --demo and --tag together, the reset is saved to the image at this path, and the second
    // start loads that image without --demo.
    ASSERT_TRUE(reader.start({"--tag", reader.tagPath(), "--demo"}));
    ASSERT_TRUE(openPort());
    ASSERT_EQ(exchange(port, frames::counterResetNS), QByteArray("\x01" "FF\x02" "E000" "\x03\x75\r"));
    port.close();
    reader.stop();
    ASSERT_TRUE(reader.start({"--tag", reader.tagPath()}));
    ASSERT_TRUE(openPort());
    // NS was reset before the restart; CL still holds the demo tag's count.
    EXPECT_EQ(exchange(port, frames::counterReadNS).mid(8, 8), "00000000");
    // 0x00025910 is 153872, the demo tag's CL count that the demo-tag tests also expect.
    EXPECT_EQ(exchange(port, frames::counterReadCL).mid(8, 8), "00025910");
}

// A reader started at 19200 baud hears nothing but the switch frame; then it answers, here
// in two halves.
TEST_F(SimulatedReaderTest, ServesOptionsOnTheLine)
{
    ASSERT_TRUE(reader.start({"--start-baud", "19200", "--fault", "split:1", "--profile", "fram", "--wire"}));
    ASSERT_TRUE(openPort());
    send(port, frames::baudRateQuery);
    // 400 ms of silence shows the query was ignored, not merely slow.
    EXPECT_FALSE(port.waitForReadyRead(400));
    // The switch answer is read and discarded so that it does not mix into the next exchange.
    exchange(port, frames::baudRateSwitch);
    // With the split fault the answer arrives in two halves; readAnswers joins them up to the CR.
    EXPECT_EQ(exchange(port, frames::baudRateQuery), QByteArray("\x01" "FF\x02" "2A007" "\x03\x44\r"));
}

// As on a real line: the answer to request 2 is held back, and the answer to request 3, sent
// while it was still awaited, comes after it.
TEST_F(SimulatedReaderTest, LateAnswerHoldsTheNextAnswerBack)
{
    ASSERT_TRUE(reader.start({"--demo", "--fault", "late:2:500"}));
    ASSERT_TRUE(openPort());
    // Request 1 is answered on time; its bytes also serve as the expected answer to request 2,
    // because reading NS does not change it.
    const QByteArray ns = exchange(port, frames::counterReadNS);
    ASSERT_TRUE(ns.startsWith(QByteArray("\x01" "FF\x02" "E100"))) << ns.toHex().toStdString();
    send(port, frames::counterReadNS);
    // 300 ms is less than the 500 ms hold-back, so no bytes may have arrived yet.
    EXPECT_FALSE(port.waitForReadyRead(300));
    send(port, frames::baudRateQuery);
    // Both answers arrive in request order, the held-back one first.
    EXPECT_EQ(readAnswers(port, 2), ns + QByteArray("\x01" "FF\x02" "2A007" "\x03\x44\r"));
}

TEST_F(SimulatedReaderTest, LinkPointsToThePortAndGoesAwayOnStop)
{
    QTemporaryDir folder;
    const QString link = folder.filePath("reader");
    ASSERT_TRUE(reader.start({"--link", link}));
    // The link must point at the pseudo-terminal the reader opened.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), reader.portPath());
    reader.stop();
    // Stopping the reader removes the link.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST_F(SimulatedReaderTest, RefusesWrongOptions)
{
    EXPECT_FALSE(reader.start({"--profile", "slow"}));
    // A refused command line must leave the reader stopped.
    EXPECT_FALSE(reader.isRunning());
}

} // namespace
} // namespace korvane
