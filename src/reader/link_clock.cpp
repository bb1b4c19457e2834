/*
 * Implements the link clocks: the steady clock reads Qt's monotonic reference and sleeps the
 * thread, while the virtual clock only adds the slept time to its microsecond count.
 */
#include "reader/link_clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace korvane {

qint64 SteadyLinkClock::nowMs() const
{
    // QElapsedTimer's monotonic reference: comparable between calls and threads.
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

void SteadyLinkClock::sleepMs(qint64 ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void VirtualLinkClock::sleepMs(qint64 ms)
{
    if (ms > 0)
        nowUs_ += ms * 1000;
}

void VirtualLinkClock::advanceToUs(qint64 us)
{
    // std::max keeps time from going back, so advancing to 5000 µs at 7000 µs leaves 7000.
    nowUs_ = std::max(nowUs_, us);
}

LinkClock& steadyLinkClock()
{
    static SteadyLinkClock clock;
    return clock;
}

} // namespace korvane
