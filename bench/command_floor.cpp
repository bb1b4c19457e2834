/*
 * Replays recorded requests through a fresh in-process simulator and sums reader delays, line time
 * and bracket pauses into a CommandFloor; the simulator's tag is copied back so the caller's tag
 * follows the replay.
 */
#include "bench/command_floor.h"

#include "reader/frame.h"
#include "reader/reader_link.h"
#include "sim/reader_simulator.h"

#include <chrono>

namespace korvane::bench {

namespace {

constexpr double kBaud = 115200;
constexpr double kBitsPerByte = 10;

bool isBracketFrame(const QByteArray& request)
{
    return request == frames::bracketOpen || request == frames::bracketClose;
}

double toMs(std::chrono::microseconds delay)
{
    return std::chrono::duration<double, std::milli>(delay).count();
}

} // namespace

double wireMs(qsizetype bytes)
{
    // 100 bytes take 100 × 10 × 1000 / 115200 ≈ 8.68 ms.
    return double(bytes) * kBitsPerByte * 1000.0 / kBaud;
}

CommandFloor commandFloor(const QByteArrayList& requests, TimingProfile profile, TagMemory* tag)
{
    SimulatorSettings settings;
    settings.profile = profile;
    ReaderSimulator simulator(*tag, settings);
    CommandFloor floor;
    for (const QByteArray& request : requests) {
        // A request's line time covers its own bytes plus those of every reply it draws; each
        // reply counts as one exchange.
        qsizetype lineBytes = request.size();
        for (const Reply& reply : simulator.receive(request)) {
            floor.readerMs += toMs(reply.totalDelay());
            lineBytes += reply.bytes().size();
            ++floor.exchanges;
        }
        floor.wireMs += wireMs(lineBytes);
        if (isBracketFrame(request))
            floor.bracketMs += kExchangeWaitMs;
    }
    *tag = simulator.tag();
    return floor;
}

} // namespace korvane::bench
