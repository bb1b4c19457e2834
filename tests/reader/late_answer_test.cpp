#include "reader/reader_link.h"
#include "reader/serial_port_link.h"
#include "support/recording_operator.h"
#include "support/simulated_reader.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// An answer that comes after its wait reaches the line while the next request would already
// be waiting: the link lets the line fall quiet first and drops it, so no later request
// takes it for its own answer.
TEST(LateAnswer, IsDiscardedAndNeverTakenForTheNextAnswer)
{
    for (const ReaderPacing pacing : {ReaderPacing::ReaderPaced, ReaderPacing::FixedWaits}) {
        SimulatedReader reader;
        ASSERT_TRUE(reader.start({"--demo", "--fault", "late:2"})) << qPrintable(reader.errorText());
        SerialPortLink serial;
        serial.open(reader.portPath());
        RecordingOperator op;
        ReaderLink link(serial, op, pacing);

        const AnswerExpectation counter{AnswerShape::Counter};
        ASSERT_TRUE(link.transact(frames::counterReadCL, counter, kExchangeWaitMs).ok());
        // The NS counter's answer is late: it must not become the CL counter's.
        EXPECT_EQ(link.transact(frames::counterReadNS, counter, kExchangeWaitMs).status, rsNak);
        const Answer cl = link.transact(frames::counterReadCL, counter, kExchangeWaitMs);
        ASSERT_TRUE(cl.ok());
        EXPECT_EQ(parseCounterHex(cl.frame), "00025910");
        EXPECT_TRUE(op.consoleText().contains("LATE DATA DISCARDED: 0x0146460245313030"))
            << qPrintable(op.consoleText());
    }
}

// An answer later than its wait and the whole quiet time reaches the line while a later
// request of the same shape waits: the link still never takes it for that request's answer.
TEST(LateAnswer, LaterThanTheQuietTimeIsNeverTakenForAnotherAnswer)
{
    constexpr int kQuietMs = 200;
    // Held back past its wait and the quiet time, so it comes during a later exchange.
    const QString hold = QString::number(kExchangeWaitMs + kQuietMs + 100);
    for (const ReaderPacing pacing : {ReaderPacing::ReaderPaced, ReaderPacing::FixedWaits}) {
        SimulatedReader reader;
        ASSERT_TRUE(reader.start({"--demo", "--fault", "late:3:" + hold})) << qPrintable(reader.errorText());
        SerialPortLink serial;
        serial.open(reader.portPath());
        RecordingOperator op;
        ReaderLink link(serial, op, pacing);
        link.setResyncQuietMs(kQuietMs);

        const AnswerExpectation counter{AnswerShape::Counter};
        for (int request = 0; request < 2; ++request)
            ASSERT_TRUE(link.transact(frames::counterReadCL, counter, kExchangeWaitMs).ok());
        // NS is held back; every later request asks for CL, which never answers with NS's value.
        EXPECT_FALSE(link.transact(frames::counterReadNS, counter, kExchangeWaitMs).ok());
        int answered = 0;
        for (int request = 0; request < 6; ++request) {
            const Answer cl = link.transact(frames::counterReadCL, counter, kExchangeWaitMs);
            if (!cl.ok())
                continue;
            ++answered;
            EXPECT_EQ(parseCounterHex(cl.frame), "00025910") << "request " << request;
        }
        EXPECT_GT(answered, 0);
    }
}

} // namespace
} // namespace korvane
