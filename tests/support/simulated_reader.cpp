#include "support/simulated_reader.h"

#include <QDeadlineTimer>

namespace korvane {

namespace {
// Safety nets only: the simulator normally answers within milliseconds.
constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;
} // namespace

SimulatedReader::~SimulatedReader()
{
    stop();
}

bool SimulatedReader::start(const QStringList& extraArgs)
{
    stop();
    errorText_.clear();
    process_.setProgram(QStringLiteral(KORVANE_BIN_DIR "/korvane-reader-sim"));
    process_.setArguments(extraArgs);
    // The simulator's diagnostics go straight to the test's stderr, so its pipe never fills.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && !deadline.hasExpired())
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    if (!process_.canReadLine()) {
        errorText_ = QString("The simulated reader did not start (%1); its messages are on stderr")
                         .arg(process_.errorString());
        stop();
        return false;
    }
    portPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return true;
}

bool SimulatedReader::startWithTag(const TagMemory& tag, const QStringList& extraArgs)
{
    if (!tag.save(tagPath(), &errorText_))
        return false;
    return start(QStringList{"--tag", tagPath()} + extraArgs);
}

void SimulatedReader::stop()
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

bool SimulatedReader::isRunning() const
{
    return process_.state() == QProcess::Running;
}

QString SimulatedReader::tagPath() const
{
    return folder_.filePath("tag.json");
}

std::optional<TagMemory> SimulatedReader::savedTag()
{
    return TagMemory::load(tagPath(), &errorText_);
}

} // namespace korvane
