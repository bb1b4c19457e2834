#pragma once

#include <QtGlobal>

namespace korvane {

// The time the reader link waits and measures by. The steady clock in production; a virtual
// clock in tests, so that a reader's lateness can be tried finely without real waiting.
class LinkClock {
public:
    virtual ~LinkClock() = default;
    // Milliseconds on a monotonic scale.
    virtual qint64 nowMs() const = 0;
    // Returns after ms milliseconds (at once for 0 or less).
    virtual void sleepMs(qint64 ms) = 0;
};

// The machine's monotonic clock; QThread::msleep for sleeping.
class SteadyLinkClock : public LinkClock {
public:
    qint64 nowMs() const override;
    void sleepMs(qint64 ms) override;
};

// Time that moves only when someone sleeps on it or moves it on: a whole command against a
// simulated reader runs without real waiting, every wait and lateness exact to the microsecond.
class VirtualLinkClock : public LinkClock {
public:
    qint64 nowMs() const override { return nowUs_ / 1000; }
    void sleepMs(qint64 ms) override;
    qint64 nowUs() const { return nowUs_; }
    // Moves the time on to us; never back.
    void advanceToUs(qint64 us);

private:
    qint64 nowUs_ = 0;
};

// One steady clock for every link that is given none.
LinkClock& steadyLinkClock();

} // namespace korvane
