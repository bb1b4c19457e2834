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

// Request 2 held back 600 ms; request 3 comes 300 ms later, request 4 (200 ms of work) at 500 ms.
TEST(LineSchedule, HeldBackAnswerLetsTheLaterAnswersPass)
{
    LineSchedule line;
    line.add(answer("1", 0us), t0);
    EXPECT_EQ(line.takeDue(t0), "1");
    line.add(heldBack(answer("2", 0us), 600ms), t0 + 10ms);
    line.add(answer("3", 0us), t0 + 300ms);
    EXPECT_EQ(line.takeDue(t0 + 300ms), "3");
    line.add(answer("4", 200ms), t0 + 500ms);
    EXPECT_EQ(line.nextDue(), t0 + 610ms);
    EXPECT_EQ(line.takeDue(t0 + 610ms), "2");
    EXPECT_EQ(line.takeDue(t0 + 700ms), "4");
}

// A held-back answer X takes the line at 600 ms for 5 ms; O takes 3 ms.
TEST(LineSchedule, AnswerDueWhileAnotherIsOnTheLineFollowsIt)
{
    const Reply x = heldBack(answer("X", 5ms, 5ms), 600ms);
    LineSchedule oFirst;
    oFirst.add(x, t0);
    oFirst.add(answer("O", 4ms, 3ms), t0 + 598ms);
    EXPECT_EQ(oFirst.takeDue(t0 + 605ms), "O");
    EXPECT_EQ(oFirst.nextDue(), t0 + 607ms);
    EXPECT_EQ(oFirst.takeDue(t0 + 607ms), "X");

    LineSchedule xFirst;
    xFirst.add(x, t0);
    xFirst.add(answer("O", 4ms, 3ms), t0 + 599ms);
    EXPECT_EQ(xFirst.takeDue(t0 + 605ms), "X");
    EXPECT_EQ(xFirst.nextDue(), t0 + 608ms);
    EXPECT_EQ(xFirst.takeDue(t0 + 608ms), "O");
}

TEST(LineSchedule, SplitAnswerGoesOutInTwoPartsThatNoAnswerComesBetween)
{
    LineSchedule line;
    line.add(heldBack(answer("X", 0us), 50ms), t0);
    Reply split = answer("O1", 10ms);
    split.parts.push_back({100ms, "O2"});
    line.add(split, t0 + 5ms);
    EXPECT_EQ(line.takeDue(t0 + 15ms), "O1");
    EXPECT_EQ(line.takeDue(t0 + 114ms), "");
    EXPECT_EQ(line.takeDue(t0 + 115ms), "O2X");
}

} // namespace
} // namespace korvane
