#include "cli/reader_session.h"

#include "access/settings.h"
#include "reader/serial_ports.h"
#include "tagdata/catalogue.h"

#include <QFileInfo>

namespace korvane::cli {

namespace {

// A port given as a path relative to the working folder; names like ttyUSB0 stay as they are.
QString portPathOf(const QString& port)
{
    const QFileInfo file(port);
    return file.exists() ? file.absoluteFilePath() : port;
}

ReaderPacing pacingFor(const GlobalOptions& options)
{
    return options.fixedWaits ? ReaderPacing::FixedWaits : readerPacingSetting();
}

} // namespace

ReaderSession::ReaderSession(const GlobalOptions& options)
    : options_(options)
    , op_(options.tracePath)
    , link_(serial_, op_, pacingFor(options))
    , dashboard_(makeDashboard())
    , context_{link_, op_, dashboard_, tag_}
{
    if (options_.port.isEmpty())
        throw CliFailure{exitUsage, QStringLiteral("this command needs --port PATH before it")};
    options_.port = portPathOf(options_.port);
    link_.setResyncQuietMs(options_.resyncQuietMs.value_or(resyncQuietMsSetting()));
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
    for (const SerialPortDescription& port : describeSerialPorts({options_.port}))
        if (port.path == options_.port)
            context_.auditOrigin.readerSerial = port.serialNumber;
    try {
        connectReader(link_, options_.port);
    } catch (const PortError& error) {
        throw CliFailure{exitReaderError,
                         QStringLiteral("cannot use the reader on %1: %2").arg(options_.port, error.text())};
    }
}

void ReaderSession::identify()
{
    if (!identifyTag(context_).succeeded())
        throw CliFailure{exitReaderError, QStringLiteral("no tag identified on the reader at %1").arg(options_.port)};
}

int ReaderSession::exitCode(int commandExitCode) const
{
    return commandExitCode == exitOk && op_.traceFailed() ? exitReaderError : commandExitCode;
}

} // namespace korvane::cli
