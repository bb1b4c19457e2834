/*
 * Connects the serial link to an in-process reader simulator on a virtual clock. write passes each
 * CR-terminated request to the simulator and schedules its replies at the current virtual time.
 * read moves due replies into a pending buffer and, instead of sleeping, advances the clock to the
 * next due reply or to the deadline. write, read, discardInput and setBaudRate throw PortError on
 * a closed line.
 */
#include "support/memory_line.h"

#include <algorithm>

namespace korvane {

MemoryLine::MemoryLine(ReaderSimulator& simulator, VirtualLinkClock& clock) : simulator_(simulator), clock_(clock) {}

void MemoryLine::open(const QString& portName)
{
    portName_ = portName;
    open_ = true;
}

void MemoryLine::close()
{
    open_ = false;
    pending_.clear();
}

void MemoryLine::requireOpen() const
{
    if (!open_)
        throw PortError(QStringLiteral("The serial port is not open"));
}

// The simulated reader answers at 115200 baud once switched; the line itself carries any rate.
void MemoryLine::setBaudRate(int)
{
    requireOpen();
}

void MemoryLine::write(const QByteArray& bytes)
{
    requireOpen();
    written_ += bytes;
    // One request at a time, so that a hook sees the reader between two requests.
    qsizetype start = 0;
    // Each piece ends just after a CR, and the hook runs only before CR-terminated pieces: "A\rB"
    // sends "A\r" after the hook, then "B" without it.
    for (qsizetype cr = bytes.indexOf('\r'); start < bytes.size(); cr = bytes.indexOf('\r', start)) {
        const qsizetype end = cr < 0 ? bytes.size() : cr + 1;
        if (beforeRequest_ && cr >= 0)
            beforeRequest_(simulator_);
        for (const Reply& reply : simulator_.receive(bytes.mid(start, end - start)))
            schedule_.add(reply, now());
        start = end;
    }
}

void MemoryLine::discardInput()
{
    requireOpen();
    takeDue();
    pending_.clear();
}

QByteArray MemoryLine::read(int maxBytes, int deadlineMs, bool stopAtCr)
{
    requireOpen();
    // A negative deadline counts as zero.
    const qint64 deadlineUs = clock_.nowUs() + qint64(std::max(deadlineMs, 0)) * 1000;
    for (;;) {
        takeDue();
        const qsizetype cr = stopAtCr ? pending_.indexOf('\r') : -1;
        if (cr >= 0 && cr < maxBytes)
            return takePending(cr + 1);
        if (pending_.size() >= maxBytes)
            return takePending(maxBytes);
        const auto next = schedule_.nextDue();
        // With nothing scheduled, a time past the deadline stops the loop at the deadline.
        const qint64 nextUs = next ? std::chrono::duration_cast<std::chrono::microseconds>(next->time_since_epoch()).count()
                                   : deadlineUs + 1;
        if (nextUs > deadlineUs) {
            clock_.advanceToUs(deadlineUs);
            break;
        }
        clock_.advanceToUs(nextUs);
    }
    // Replies due exactly at the deadline are still taken before the final answer, which may be
    // short or empty.
    takeDue();
    const qsizetype cr = stopAtCr ? pending_.indexOf('\r') : -1;
    return takePending(cr >= 0 && cr < maxBytes ? cr + 1 : std::min<qsizetype>(pending_.size(), maxBytes));
}

LineSchedule::Clock::time_point MemoryLine::now() const
{
    return LineSchedule::Clock::time_point(std::chrono::microseconds(clock_.nowUs()));
}

void MemoryLine::takeDue()
{
    pending_ += schedule_.takeDue(now());
}

QByteArray MemoryLine::takePending(qsizetype count)
{
    const QByteArray taken = pending_.left(count);
    pending_.remove(0, count);
    return taken;
}

} // namespace korvane
