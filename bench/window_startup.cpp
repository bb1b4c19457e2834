#include "bench/window_startup.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace korvane::bench {

namespace {

constexpr int kUnprobedSettleMs = 2000;
constexpr int kReadyTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 5000;

// VmRSS of a running process in megabytes; 0 when it cannot be read.
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // VmRSS is given in kB, so "VmRSS:  51200 kB" gives 50.0 MB; MultilineOption lets ^ match at
    // the start of any line of the status file.
    static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kStopTimeoutMs)) {
        process.kill();
        process.waitForFinished(kStopTimeoutMs);
    }
}

// Waits for "ready <ms> <rss-kB>"; the memory sample taken after 2 s stands in when none comes.
void awaitReady(QProcess& process, const QElapsedTimer& launch, WindowStartup& result)
{
    static const QRegularExpression ready(QStringLiteral("^ready (\\d+) (\\d+)"));
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        // The rssMb == 0 guard samples the fallback only once, but a failed /proc read returns 0
        // and is tried again on the next pass.
        if (launch.elapsed() >= kUnprobedSettleMs && result.rssMb == 0)
            result.rssMb = residentMb(process.processId());
        // The 100 ms wait bounds how long the deadline and settle checks can go unchecked while
        // the child is silent.
        process.waitForReadyRead(100);
        while (process.canReadLine()) {
            const QRegularExpressionMatch match = ready.match(QString::fromLatin1(process.readLine()));
            if (match.hasMatch()) {
                // readyMs is this tool's own elapsed time since launch, not the <ms> in the line,
                // while the reported kB replaces any fallback sample.
                result.readyMs = double(launch.nsecsElapsed()) / 1e6;
                result.rssMb = match.captured(2).toDouble() / 1024.0;
                return;
            }
        }
    }
}

} // namespace

WindowStartup measureWindowStartup(const QString& program)
{
    WindowStartup result;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVANE_STARTUP_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A first start with settings of its own: the operator's settings are neither read nor changed.
    const QTemporaryDir settings;
    // The child is stopped before the function returns, so it no longer runs when the temporary
    // folder is removed.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer launch;
    launch.start();
    process.start(program, {});
    if (!process.waitForStarted()) {
        result.error = QStringLiteral("Cannot start %1: %2").arg(program, process.errorString());
        return result;
    }
    awaitReady(process, launch, result);
    // An error is set only when the child ended without the line; a child still running at the
    // timeout leaves both readyMs and error empty.
    if (!result.readyMs && process.state() == QProcess::NotRunning)
        result.error = QStringLiteral("%1 ended without a readiness signal").arg(program);
    stopProcess(process);
    return result;
}

} // namespace korvane::bench
