#include "reader/reader_link.h"
#include "reader/serial_port_link.h"
#include "support/recording_operator.h"
#include "support/simulated_reader.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

const QByteArray kBaudAt115200 = buildFrame("2A007");

// An answer that comes after its wait reaches the line during the next exchange: that
// exchange must not take it for its own answer.
TEST(LateAnswer, FailsTheCheckOfTheNextExchangeThenTheLineIsClean)
{
    SimulatedReader reader;
    ASSERT_TRUE(reader.start({"--demo", "--profile", "instant", "--fault", "late:3"})) << qPrintable(reader.errorText());
    SerialPortLink serial;
    serial.open(reader.portPath());
    RecordingOperator op;
    ReaderLink link(serial, op);

    for (int request = 1; request <= 2; ++request)
        EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
    EXPECT_EQ(link.exchange(frames::tagPresence, kExchangeWaitMs), QByteArray());
    // The presence answer arrives ahead of this one's: together they fail the check.
    const QByteArray next = link.exchange(frames::baudRateQuery, kExchangeWaitMs);
    EXPECT_TRUE(next.startsWith("\x01" "FF\x02" "18")) << next.toHex().constData();
    EXPECT_TRUE(next.endsWith(kBaudAt115200)) << next.toHex().constData();
    EXPECT_EQ(link.checkResponse(next), rsWrongCrc);
    EXPECT_EQ(link.exchange(frames::baudRateQuery, kExchangeWaitMs), kBaudAt115200);
}

} // namespace
} // namespace korvane
