/*
 * Runs korvane-reader-sim from this program's folder as a child process. start stops any earlier
 * child, launches the new one and waits up to kStartTimeoutMs for its first output line, which
 * becomes the port path. stop asks the child to terminate and kills it if it has not ended in
 * time; the destructor calls stop.
 */
#include "bench/sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace korvane::bench {

namespace {
// Safety nets only: the simulator comes up and goes down within milliseconds.
constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;
} // namespace

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(const QStringList& arguments)
{
    // Stopping first means a second start never leaves the earlier child running.
    stop();
    process_.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-reader-sim"));
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // The wait ends when a whole line is ready, the child has exited, or the deadline has passed.
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && !deadline.hasExpired())
        process_.waitForReadyRead(int(deadline.remainingTime()));
    if (!process_.canReadLine()) {
        errorText_ = QStringLiteral("The simulated reader %1 did not start: %2")
                         .arg(process_.program(), process_.errorString());
        stop();
        return false;
    }
    // The line is trimmed so its newline is not part of the path.
    portPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return true;
}

void SimProcess::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kStopTimeoutMs)) {
            process_.kill();
            process_.waitForFinished(kStopTimeoutMs);
        }
    }
    // The path is cleared even when no child was running, so portPath() is empty after any stop.
    portPath_.clear();
}

} // namespace korvane::bench
