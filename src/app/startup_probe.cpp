#include "app/startup_probe.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#ifdef Q_OS_LINUX
#include <time.h>
#include <unistd.h>
#endif

namespace korvane {

namespace {

#ifdef Q_OS_LINUX
// Field 22 of /proc/self/stat: the start in clock ticks since boot.
constexpr int kStartTimeField = 22;

QByteArray readProcFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 millisecondsSinceStart()
{
    const QByteArray stat = readProcFile("/proc/self/stat");
    // The command name may hold spaces: the fields count from after its closing parenthesis.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const qint64 startTicks = fields.value(kStartTimeField - 3).toLongLong();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    return nowMs - startTicks * 1000 / sysconf(_SC_CLK_TCK);
}

qint64 residentKb()
{
    static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    return rss.match(QString::fromLatin1(readProcFile("/proc/self/status"))).captured(1).toLongLong();
}
#else
// The start time and resident memory come from /proc, which only Linux has: -1 for unknown.
qint64 millisecondsSinceStart()
{
    return -1;
}

qint64 residentKb()
{
    return -1;
}
#endif

void reportReady()
{
    QTextStream(stdout) << "ready " << millisecondsSinceStart() << ' ' << residentKb() << Qt::endl;
    QCoreApplication::quit();
}

} // namespace

void armStartupProbe()
{
    if (!qEnvironmentVariableIsSet("KORVANE_STARTUP_PROBE"))
        return;
    // The first round of the event loop shows and paints the window; the second finds it idle.
    QTimer::singleShot(0, [] { QTimer::singleShot(0, reportReady); });
}

} // namespace korvane
