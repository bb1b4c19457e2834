#include "sim/line_schedule.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

const LineSchedule::Clock::time_point t0{};

// One answer in one part; lineTime is the end of its delay that its bytes spend on the line.
Reply answer(const QByteArray& bytes, microseconds delay, microseconds lineTime = 0us)
{
    Reply reply;
    reply.parts.push_back({delay, bytes, lineTime});
    return reply;
}

Reply heldBack(Reply reply, microseconds holdBack)
{
    reply.heldBack = holdBack;
    return reply;
}

TEST(LineSchedule, OrdinaryAnswersFollowEachOtherInRequestOrder)
{
    LineSchedule line;
    EXPECT_FALSE(line.nextDue());
    line.add(answer("A", 30ms), t0);
    line.add(answer("B", 10ms), t0);
    line.add(Reply(), t0);
    EXPECT_EQ(line.nextDue(), t0 + 30ms);
    EXPECT_EQ(line.takeDue(t0 + 29ms), "");
    EXPECT_EQ(line.takeDue(t0 + 30ms), "A");
    // The reader takes B up once A has gone out.
    EXPECT_EQ(line.nextDue(), t0 + 40ms);
    EXPECT_EQ(line.takeDue(t0 + 40ms), "B");
    EXPECT_FALSE(line.nextDue());
}

// Request 2 held back 600 ms; request 3 comes 300 ms later, request 4 (200 ms of work) at 500 ms:
// a serial reader answers in order, so 3 and 4 wait behind 2.
TEST(LineSchedule, HeldBackAnswerHoldsEveryLaterAnswerBack)
{
    LineSchedule line;
    line.add(answer("1", 0us), t0);
    EXPECT_EQ(line.takeDue(t0), "1");
    line.add(heldBack(answer("2", 0us), 600ms), t0 + 10ms);
    line.add(answer("3", 0us), t0 + 300ms);
    EXPECT_EQ(line.takeDue(t0 + 300ms), "");
    line.add(answer("4", 200ms), t0 + 500ms);
    EXPECT_EQ(line.nextDue(), t0 + 610ms);
    EXPECT_EQ(line.takeDue(t0 + 610ms), "23");
    EXPECT_EQ(line.nextDue(), t0 + 810ms);
    EXPECT_EQ(line.takeDue(t0 + 809ms), "");
    EXPECT_EQ(line.takeDue(t0 + 810ms), "4");
}

// Whatever the hold-backs, work times and arrival times, answers leave in request order.
TEST(LineSchedule, AnswersLeaveInRequestOrderOnAGridOfHoldBacks)
{
    for (int holdMs = 0; holdMs <= 1000; holdMs += 50) {
        LineSchedule line;
        QByteArray expected;
        for (int request = 0; request < 6; ++request) {
            const char name = char('A' + request);
            expected += name;
            Reply reply = answer(QByteArray(1, name), microseconds((request % 3) * 7000), 1000us);
            if (request == 1)
                reply = heldBack(reply, std::chrono::milliseconds(holdMs));
            line.add(reply, t0 + std::chrono::milliseconds(request * 100));
        }
        QByteArray sent;
        for (auto now = t0; line.nextDue(); now += 1ms)
            sent += line.takeDue(now);
        EXPECT_EQ(sent, expected) << "hold-back " << holdMs << " ms";
    }
}

TEST(LineSchedule, SplitAnswerGoesOutInTwoPartsThatNoAnswerComesBetween)
{
    LineSchedule line;
    line.add(heldBack(answer("X", 0us), 50ms), t0);
    Reply split = answer("O1", 10ms);
    split.parts.push_back({100ms, "O2"});
    line.add(split, t0 + 5ms);
    line.add(answer("P", 1ms), t0 + 6ms);
    EXPECT_EQ(line.takeDue(t0 + 15ms), "");
    EXPECT_EQ(line.takeDue(t0 + 50ms), "X");
    EXPECT_EQ(line.takeDue(t0 + 60ms), "O1");
    EXPECT_EQ(line.takeDue(t0 + 159ms), "");
    EXPECT_EQ(line.takeDue(t0 + 161ms), "O2P");
}

} // namespace
} // namespace korvane
