/*
 * Turns a run of wrong expert passwords into a wait before the next try, and keeps that run in the
 * tool's settings. attemptDelayMs maps a failure count to a delay, and remainingWaitMs takes off
 * the time since the last failure. loadFailedAttempts and saveFailedAttempts read and write the
 * count and the time as decimal strings.
 */
#include "access/password_attempts.h"
#include "access/settings.h"

#include <QDateTime>
#include <algorithm>

namespace korvane {

qint64 attemptDelayMs(int failures)
{
    if (failures < kFreeAttempts)
        return 0;
    // The shift is capped at 30 so that kFirstAttemptDelayMs << doublings stays within qint64 for
    // any count. For example, 5 failures give 2000 << 2 = 8000 ms.
    const int doublings = std::min(failures - kFreeAttempts, 30);
    return std::min(kFirstAttemptDelayMs << doublings, kMaxAttemptDelayMs);
}

qint64 remainingWaitMs(const FailedAttempts& attempts, qint64 nowMs)
{
    const qint64 delay = attemptDelayMs(attempts.count);
    const qint64 elapsed = nowMs - attempts.lastMs;
    if (elapsed < 0)
        return delay;
    return std::max<qint64>(0, delay - elapsed);
}

qint64 systemClockMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

FailedAttempts loadFailedAttempts()
{
    const QSettings settings = openToolSettings();
    bool countOk = false;
    bool lastOk = false;
    const int count = settings.value(settings_keys::expertPasswordFailures).toString().toInt(&countOk);
    const qint64 lastMs = settings.value(settings_keys::expertPasswordLastFailure).toString().toLongLong(&lastOk);
    // A missing, unreadable or negative count resets the record to zero failures.
    if (!countOk || !lastOk || count < 0)
        return {};
    return {count, lastMs};
}

bool saveFailedAttempts(const FailedAttempts& attempts)
{
    QSettings settings = openToolSettings();
    if (attempts.count == 0) {
        settings.remove(settings_keys::expertPasswordFailures);
        settings.remove(settings_keys::expertPasswordLastFailure);
    } else {
        settings.setValue(settings_keys::expertPasswordFailures, QString::number(attempts.count));
        settings.setValue(settings_keys::expertPasswordLastFailure, QString::number(attempts.lastMs));
    }
    return saveToolSettings(settings);
}

} // namespace korvane
