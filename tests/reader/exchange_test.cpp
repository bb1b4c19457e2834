/*
 * Drives ReaderLink over a real SerialPortLink against a simulated reader process on a
 * pseudo-terminal, with faults chosen by command-line options. RecordingOperator keeps the console
 * trace lines and message boxes, so each test checks both the returned Answer and what the
 * operator would have seen. startReader must run before any exchange, since it starts the reader
 * and opens the port. The tests cover ending an answer at its CR, split and garbled answers,
 * silence, giving up, and a port that disappears.
 */
#include "reader/reader_link.h"
#include "reader/serial_port_link.h"
#include "support/recording_operator.h"
#include "support/simulated_reader.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The demo tag's answers that do not depend on its contents.
const QByteArray kBaudAt115200 = buildFrame("2A007");
const QByteArray kConfigurationDone = buildFrame("2F00");

// The tool's serial path against korvane-reader-sim on a pseudo-terminal.
class Exchange : public ::testing::Test {
protected:
    // Every fault is passed as its own --fault option after --demo, so {"split:1"} becomes --demo
    // --fault split:1.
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
    // The link holds serial and op, so they are declared, and therefore constructed, before it.
    ReaderLink link{serial, op};
};

TEST_F(Exchange, AnswerEndsAtItsCr)
{
    startReader();
    const Answer baud = link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs);
    EXPECT_EQ(baud.frame, kBaudAt115200);
    const Answer presence = link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs);
    ASSERT_EQ(presence.status, rsOk);
    // The presence answer is 27 bytes, and its check byte sits at index 25, just before the CR.
    EXPECT_EQ(presence.frame.size(), 27);
    EXPECT_TRUE(presence.frame.startsWith("\x01" "FF\x02" "18"));
    EXPECT_TRUE(op.messages.isEmpty());
    // The traced exchange leaves 24 console lines, and the last six describe the answer. The
    // received and computed check lines show the same byte because the answer is valid.
    EXPECT_EQ(op.console.size(), 24);
    EXPECT_EQ(op.console.mid(18),
              QStringList({"\r\nREADING DATA", "data string: " + QString::fromLatin1(presence.frame), "size: 27",
                           "hex: " + hexDump(presence.frame), "crc: " + hexDump(presence.frame.mid(25, 1)),
                           "computed crc: " + hexDump(presence.frame.mid(25, 1))}));
}

TEST_F(Exchange, SilentQueryIsNotTraced)
{
    startReader();
    // Reporting::Silent still returns the answer but writes no console line.
    EXPECT_TRUE(link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs, Reporting::Silent).ok());
    EXPECT_TRUE(op.console.isEmpty());
}

// Every traced exchange tells how long its answer took, also when none came; a silent one
// does not.
TEST_F(Exchange, TracedExchangesReportTheirTime)
{
    // With the silence:2 fault the second exchange gets no answer. exchangesAnswered records true
    // and then false, and the silent third exchange adds no entry.
    startReader({"silence:2"});
    link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs);
    link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs);
    link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs, Reporting::Silent);
    EXPECT_EQ(op.exchangesAnswered, (QList<bool>{true, false}));
}

TEST_F(Exchange, BytesAfterTheCrWaitForTheNextRead)
{
    startReader();
    // Two requests go out together, yet each read stops at the first CR and returns one answer,
    // leaving the second answer for the next read.
    serial.write(frames::baudRateQuery + frames::bracketOpen);
    EXPECT_EQ(serial.read(kMaxAnswerLength, 5000, true), kBaudAt115200);
    EXPECT_EQ(serial.read(kMaxAnswerLength, 5000, true), kConfigurationDone);
}

TEST_F(Exchange, ReadStopsAtMaxBytes)
{
    startReader();
    serial.write(frames::baudRateQuery);
    // A limit of 4 returns only the first four bytes, and the rest of the answer comes with the
    // next read.
    EXPECT_EQ(serial.read(4, 5000, true), kBaudAt115200.left(4));
    EXPECT_EQ(serial.read(kMaxAnswerLength, 5000, true), kBaudAt115200.mid(4));
}

TEST_F(Exchange, SplitAnswerIsJoined)
{
    // The split fault delivers an answer in pieces, and transact must join them. The exchange that
    // follows must still succeed.
    startReader({"split:1"});
    EXPECT_EQ(link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs).frame, kBaudAt115200);
    EXPECT_TRUE(link.transact(frames::bracketClose, {AnswerShape::Acknowledgement}, kExchangeWaitMs).ok());
}

// The second answer comes with garbage before it; the sync marker after it is answered cleanly.
TEST_F(Exchange, GarbageBeforeTheAnswerFailsTheCheck)
{
    startReader({"garbage:2"});
    ASSERT_TRUE(link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs).ok());
    const Answer answer = link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs);
    // Garbage before a valid answer fails the check as a whole: the status is wrong CRC, the frame
    // is empty and one box is shown. The console still ends with the real answer.
    EXPECT_EQ(answer.status, rsWrongCrc);
    EXPECT_TRUE(answer.frame.isEmpty());
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, "Communication error: wrong CRC!");
    EXPECT_TRUE(op.console[19].endsWith(QString::fromLatin1(kBaudAt115200))) << qPrintable(op.console[19]);
    EXPECT_TRUE(link.inStep());
}

TEST_F(Exchange, SilenceGivesNakWithoutABox)
{
    startReader({"silence:2"});
    // Silence gives NAK with a console line but no box, unlike the reader's error answer in the
    // no-tag test.
    ASSERT_TRUE(link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs).ok());
    EXPECT_EQ(link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs).status, rsNak);
    EXPECT_EQ(op.console.at(19), "Error: empty response! Please retry!");
    EXPECT_TRUE(op.messages.isEmpty());
}

// A reader that answers nothing at all: after the give-up time the link says so, and says it
// again for the next request, which it never sends without a marker answered first.
TEST_F(Exchange, ReaderThatNeverAnswersIsGivenUpOn)
{
    startReader({"silence:1"});
    // The give-up time is lowered to 400 ms to keep the test short. The presence request appears
    // in the console once, so the second request is never sent. The port stays open because
    // silence is not a port error.
    link.setMarkerGiveUpMs(400);
    for (int request = 0; request < 2; ++request) {
        try {
            link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs);
            ADD_FAILURE() << "no give-up";
        } catch (const ReaderSilence& silence) {
            EXPECT_TRUE(silence.text().startsWith("the reader does not answer: ")) << qPrintable(silence.text());
        }
    }
    const QString presence = QStringLiteral("data string: ") + QString::fromLatin1(frames::tagPresence);
    EXPECT_EQ(op.console.count(presence), 1);
    EXPECT_TRUE(serial.isOpen());
}

TEST_F(Exchange, ReaderErrorAnswerShowsItsBox)
{
    // This test starts the reader without --demo, so it calls start itself instead of startReader.
    reader.start({"--no-tag"});
    serial.open(reader.portPath());
    EXPECT_EQ(link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs).status, rsNoTag);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(op.messages[0].title, "KORVANE RFID");
    EXPECT_EQ(op.messages[0].text, "Communication error: TAG not present!");
}

TEST_F(Exchange, FixedWaitsReadWhatHasArrived)
{
    startReader({"split:2"});
    // With FixedWaits, reading whatever has arrived after fixed waits must still return whole
    // answers despite the split fault.
    link.setPacing(ReaderPacing::FixedWaits);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs).frame, kBaudAt115200);
    EXPECT_TRUE(link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs).ok());
}

// The close bracket's answer comes with garbage: traced, no box, and a marker after it.
TEST_F(Exchange, BracketFrameIsTracedButShowsNoBox)
{
    startReader({"garbage:2"});
    link.sendBracketFrame(true);
    link.sendBracketFrame(false);
    EXPECT_EQ(op.console[6], "\r\nREADING DATA");
    EXPECT_TRUE(op.console.contains(QString::fromLatin1("data string: ") + QString::fromLatin1(frames::bracketClose)));
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Exchange, ReaderThatDisappearsGivesPortError)
{
    startReader();
    EXPECT_TRUE(link.transact(frames::baudRateQuery, {AnswerShape::BaudDigit}, kExchangeWaitMs).ok());
    const QString port = reader.portPath();
    // Stopping the reader removes the pseudo-terminal. The next exchange throws a PortError naming
    // the port and closes the link, and any later exchange throws again instead of reopening.
    reader.stop();
    try {
        link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs);
        FAIL() << "no port error";
    } catch (const PortError& error) {
        EXPECT_EQ(error.text(), QString("The serial port %1 is no longer available").arg(port));
    }
    EXPECT_FALSE(serial.isOpen());
    EXPECT_THROW(link.transact(frames::tagPresence, {AnswerShape::Presence}, kExchangeWaitMs), PortError);
}

} // namespace
