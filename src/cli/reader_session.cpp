/*
 * ReaderSession owns the serial port, its ReaderLink, the trace operator, the dashboard and the
 * tag identity. It ties them into one CommandContext for the commands to run on. The caller builds
 * it, which resolves the port, applies the settings and watches for signals. The caller then calls
 * connect and identify, in that order, before running a command. failureCause compares the link's
 * answer tally with since_ to tell a silent reader, an empty field and other failures apart.
 * since_ is taken after connecting and again at each identification try.
 */
#include "cli/reader_session.h"

#include "access/settings.h"
#include "reader/serial_ports.h"
#include "tagdata/catalogue.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace korvane::cli {

namespace {

// A port given as a path relative to the working folder; names like ttyUSB0 stay as they are.
QString portPathOf(const QString& port)
{
    const QFileInfo file(port);
    // Only a path that exists is made absolute. A name that is no file in the working folder, such
    // as ttyUSB0, is kept as given.
    return file.exists() ? file.absoluteFilePath() : port;
}

ReaderPacing pacingFor(const GlobalOptions& options)
{
    // fixedWaits overrides the reader pacing setting.
    return options.fixedWaits ? ReaderPacing::FixedWaits : readerPacingSetting();
}

} // namespace

// context_ refers to link_, op_, dashboard_ and tag_. It is declared after them, so they are built
// before it, and link_ likewise comes after serial_ and op_.
ReaderSession::ReaderSession(const GlobalOptions& options)
    : options_(options)
    , op_(options.tracePath)
    , link_(serial_, op_, pacingFor(options))
    , dashboard_(makeDashboard())
    , context_{link_, op_, dashboard_, tag_}
{
    if (options_.port.isEmpty())
        options_.port = defaultPort();
    // This is checked after both fallbacks, so the failure comes only when --port, KORVANE_PORT
    // and the setting are all empty.
    if (options_.port.isEmpty())
        throw CliFailure{exitUsage,
                         QStringLiteral("this command needs --port PATH (or KORVANE_PORT, or the port setting)"),
                         {}, QStringLiteral("--port")};
    options_.port = portPathOf(options_.port);
    link_.setMarkerGiveUpMs(markerGiveUpMsSetting());
    signalStop_.watch(&link_);
}

ReaderSession::~ReaderSession()
{
    serial_.close();
}

void ReaderSession::connect()
{
    // The audit records of the commands name the reader: its port and USB serial number.
    context_.auditOrigin.station = stationIdSetting();
    context_.auditOrigin.readerPort = options_.port;
    // The USB serial number comes only from a description whose path equals the resolved port
    // exactly. Otherwise readerSerial stays as it was.
    for (const SerialPortDescription& port : describeSerialPorts({options_.port}))
        if (port.path == options_.port)
            context_.auditOrigin.readerSerial = port.serialNumber;
    try {
        connectReader(link_, op_, options_.port);
    } catch (const PortError& error) {
        throw CliFailure{exitPort, QStringLiteral("cannot use the reader on %1: %2").arg(options_.port, error.text())};
    }
    // Taken after the baud-rate query, so its unanswered requests at the wrong rate are not
    // counted as this run's cause.
    since_ = link_.tally();
}

void ReaderSession::identify(double waitSeconds)
{
    // For example, 1.5 s gives a 1500 ms deadline. 0 gives no waiting, and the loop makes exactly
    // one try.
    const QDeadlineTimer deadline(qint64(waitSeconds * 1000));
    const bool waiting = waitSeconds > 0;
    op_.setBoxesTraced(waiting);
    bool found = false;
    for (;;) {
        since_ = link_.tally();
        found = identifyTag(context_).succeeded();
        // Stops on a found tag, when not waiting, at the deadline, or when the port failed, since
        // trying again cannot get past a failed port.
        if (found || !waiting || deadline.hasExpired() || context_.result.outcome == CommandOutcome::PortFailed)
            break;
    }
    op_.setBoxesTraced(false);
    if (found)
        return;
    const ExitCode cause = failureCause();
    if (cause == exitNoReader)
        throw CliFailure{cause, QStringLiteral("the reader at %1 does not answer").arg(options_.port)};
    if (cause == exitNoTag)
        throw CliFailure{cause, QStringLiteral("no tag in the field of the reader at %1").arg(options_.port)};
    throw CliFailure{cause, QStringLiteral("no tag identified on the reader at %1").arg(options_.port)};
}

// The checks run in order: port failure (7), an unclaimed answer (1), new silences (5), new no-tag
// answers (6), else 1. For example, silent rising from 3 at since_ to 4 now gives exit 5.
ExitCode ReaderSession::failureCause() const
{
    if (context_.result.outcome == CommandOutcome::PortFailed)
        return exitPort;
    // The reader answers, more than it was asked: no silence or empty field is the cause.
    if (context_.result.outcome == CommandOutcome::AnswerUnclaimed)
        return exitReaderError;
    if (link_.tally().silent > since_.silent)
        return exitNoReader;
    if (link_.tally().noTag > since_.noTag)
        return exitNoTag;
    return exitReaderError;
}

int ReaderSession::exitCode(int commandExitCode) const
{
    if (const int signal = SignalStop::received(); signal != 0)
        return SignalStop::exitCodeOf(signal);
    // A generic failure is refined by its cause. Other failing codes pass unchanged.
    if (commandExitCode == exitReaderError)
        return failureCause();
    // A success whose trace file could not be written becomes exit 1.
    return commandExitCode == exitOk && op_.traceFailed() ? exitReaderError : commandExitCode;
}

double waitSecondsOf(const CommandLine& line)
{
    constexpr double kMaxWaitSeconds = 86400;
    if (!line.isSet(QStringLiteral("wait")))
        return 0;
    const QString text = line.value(QStringLiteral("wait"));
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The test is written as a negation, so NaN, for which both comparisons are false, is refused
    // too. An infinite value fails the upper bound.
    if (!ok || !(seconds >= 0 && seconds <= kMaxWaitSeconds))
        throw CliFailure{exitUsage, QStringLiteral("--wait needs a number of seconds from 0 to 86400, not %1").arg(text),
                         {}, QStringLiteral("--wait")};
    return seconds;
}

QString defaultPort()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVANE_PORT");
    // An empty KORVANE_PORT counts as unset.
    return fromEnvironment.isEmpty() ? portSetting() : fromEnvironment;
}

} // namespace korvane::cli
