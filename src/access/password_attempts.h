#pragma once

#include <QtGlobal>
#include <functional>

namespace korvane {

// Wrong expert passwords in a row, and when the last one was given (ms since the epoch).
struct FailedAttempts {
    int count = 0;
    qint64 lastMs = 0;
};

// The first three wrong passwords in a row cost nothing; after them each try waits longer:
// 2 s after the third, then 4, 8 and 16 s, and 30 s from the seventh on.
inline constexpr int kFreeAttempts = 3;
inline constexpr qint64 kFirstAttemptDelayMs = 2000;
inline constexpr qint64 kMaxAttemptDelayMs = 30000;
qint64 attemptDelayMs(int failures);
// What is left at nowMs of the wait after attempts; the whole delay while the last failure lies
// after nowMs (the lock then counts the wait from now, so that a clock set back does not lock
// the operator out).
qint64 remainingWaitMs(const FailedAttempts& attempts, qint64 nowMs);

// Milliseconds since the epoch. The record outlives the process (the command-line tool asks once
// per run), so the wait is measured on the wall clock; tests pass a clock of their own.
using WallClock = std::function<qint64()>;
qint64 systemClockMs();

// The record in the tool's settings, shared by the window and the command-line tool.
FailedAttempts loadFailedAttempts();
bool saveFailedAttempts(const FailedAttempts& attempts);

} // namespace korvane
