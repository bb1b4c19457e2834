#include "sim/simulator_process.h"

#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>

namespace korvane {

namespace {
// Safety nets only: the simulator comes up and goes down within milliseconds.
constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;
} // namespace

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

bool SimulatorProcess::start(const QStringList& arguments)
{
    stop();
    errorText_.clear();
    process_.setProgram(program_);
    process_.setArguments(arguments);
    // The simulator's diagnostics go straight to our stderr, so its pipe never fills.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A caller that dies without stopping the reader must not leave it running (holding the
    // caller's output open and its pseudo-terminal alive).
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && !deadline.hasExpired())
        process_.waitForReadyRead(int(deadline.remainingTime()));
    if (!process_.canReadLine()) {
        errorText_ = QStringLiteral("The simulated reader %1 did not start (%2); its messages are on stderr")
                         .arg(program_, process_.errorString());
        stop();
        return false;
    }
    portPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return true;
}

void SimulatorProcess::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kStopTimeoutMs)) {
            process_.kill();
            process_.waitForFinished(kStopTimeoutMs);
        }
    }
    portPath_.clear();
}

} // namespace korvane
