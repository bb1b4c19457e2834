/*
 * Runs the serial line on a QSerialPort with blocking waits. open() builds and configures a new
 * port object, replacing any earlier one, and close() destroys it. Every other call goes through
 * openPort(), which throws PortError when no port is open. read() gathers input into pending_ so
 * that bytes after a CR, or beyond maxBytes, stay for the next read; discardInput() and close()
 * drop them. A read, write or resource error is taken as the device being gone: failGone() logs
 * it, closes the port and throws.
 */
#include "reader/serial_port_link.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

namespace korvane {

Q_LOGGING_CATEGORY(lcSerialPort, "korvane.reader.serial", QtInfoMsg)

namespace {

// A write may take 1000 ms plus 100 ms per byte: 10 bytes give 2000 ms.
constexpr int kWriteTimeoutBaseMs = 1000;
constexpr int kWriteTimeoutPerByteMs = 100;

// These are the errors after which the port is not used again; checkPortError only clears any
// other error, such as a time-out.
bool meansGone(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ReadError || error == QSerialPort::ResourceError
        || error == QSerialPort::WriteError;
}

} // namespace

SerialPortLink::~SerialPortLink()
{
    close();
}

void SerialPortLink::open(const QString& portName)
{
    // Closing first drops the earlier port and its pending bytes, so a failed open leaves the link
    // closed.
    close();
    portName_ = portName;
    auto port = std::make_unique<QSerialPort>();
    // The port's lock is keyed on its name: a symbolic link must name the device it leads to,
    // or two programs could open one port under two names.
    const QString device = QFileInfo(portName).canonicalFilePath();
    // Only names with a slash are resolved. canonicalFilePath is empty for a path that does not
    // exist, and the name is then used as given, as is a name without a slash.
    port->setPortName(portName.contains(QLatin1Char('/')) && !device.isEmpty() ? device : portName);
    port->setBaudRate(kDefaultBaudRate);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite))
        throw PortError(QStringLiteral("Cannot open the serial port %1: %2").arg(portName, port->errorString()));
    // The port is kept only once open succeeded; on failure the local pointer destroys it.
    port_ = std::move(port);
    // This needs port_ set, because lowerControlLines works on it.
    lowerControlLines();
    qCDebug(lcSerialPort) << "opened" << portName;
}

void SerialPortLink::lowerControlLines()
{
    if (!port_->setDataTerminalReady(false))
        acceptControlLineRefusal("DTR");
    if (!port_->setRequestToSend(false))
        acceptControlLineRefusal("RTS");
}

// A pseudo-terminal has no control lines: that refusal is harmless and must not linger.
void SerialPortLink::acceptControlLineRefusal(const char* line)
{
    if (port_->error() != QSerialPort::UnsupportedOperationError)
        qCWarning(lcSerialPort) << "cannot lower" << line << "on" << portName_ << ":" << port_->errorString();
    port_->clearError();
}

void SerialPortLink::close()
{
    // Pending bytes are cleared even when no port is open.
    pending_.clear();
    if (!port_)
        return;
    port_->close();
    port_.reset();
    qCDebug(lcSerialPort) << "closed" << portName_;
}

bool SerialPortLink::isOpen() const
{
    return port_ && port_->isOpen();
}

QSerialPort& SerialPortLink::openPort()
{
    if (!isOpen())
        throw PortError(QStringLiteral("The serial port is not open"));
    return *port_;
}

void SerialPortLink::setBaudRate(int baud)
{
    QSerialPort& port = openPort();
    // The reason is taken before clearError so that the thrown message keeps it.
    if (!port.setBaudRate(baud)) {
        const QString reason = port.errorString();
        port.clearError();
        throw PortError(QStringLiteral("Cannot set the serial port %1 to %2 baud: %3").arg(portName_, QString::number(baud), reason));
    }
}

void SerialPortLink::write(const QByteArray& bytes)
{
    QSerialPort& port = openPort();
    // A write the port cannot queue whole is taken as the device being gone.
    if (port.write(bytes) != bytes.size())
        failGone();
    const QDeadlineTimer deadline(kWriteTimeoutBaseMs + kWriteTimeoutPerByteMs * qint64(bytes.size()));
    // Waits until the port's output buffer is empty. A failed wait either throws for a gone port
    // or clears a time-out, and only an expired deadline ends the loop with PortError.
    while (port.bytesToWrite() > 0) {
        if (port.waitForBytesWritten(int(deadline.remainingTime())))
            continue;
        checkPortError();
        if (deadline.hasExpired())
            throw PortError(QStringLiteral("Writing to the serial port %1 timed out").arg(portName_));
    }
}

void SerialPortLink::discardInput()
{
    QSerialPort& port = openPort();
    pending_.clear();
    // readAll then takes whatever is still readable, so none of it reaches a later read.
    port.clear(QSerialPort::Input);
    port.readAll();
}

QByteArray SerialPortLink::read(int maxBytes, int deadlineMs, bool stopAtCr)
{
    openPort();
    // A negative deadline counts as 0, so the loop checks once and returns what has arrived.
    const QDeadlineTimer deadline(std::max(deadlineMs, 0));
    for (;;) {
        drain();
        // Example: with pending_ "OK\rAB" and maxBytes 10, the call returns "OK\r" and keeps "AB".
        // With maxBytes 2 the CR is past the limit, so "OK" is returned.
        const qsizetype cr = stopAtCr ? pending_.indexOf('\r') : -1;
        if (cr >= 0 && cr < maxBytes)
            return takePending(cr + 1);
        if (pending_.size() >= maxBytes)
            return takePending(maxBytes);
        if (!waitForInput(int(deadline.remainingTime())))
            break;
    }
    // Picks up what arrived during the last wait before returning at most maxBytes.
    drain();
    return takePending(std::min<qsizetype>(pending_.size(), maxBytes));
}

void SerialPortLink::drain()
{
    QSerialPort& port = *port_;
    const qint64 available = port.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype start = pending_.size();
    // Reads straight into the tail of pending_, then shrinks it to what the port gave.
    pending_.resize(start + available);
    const qint64 got = port.read(pending_.data() + start, available);
    if (got < 0)
        failGone();
    pending_.resize(start + got);
}

bool SerialPortLink::waitForInput(int ms)
{
    if (port_->waitForReadyRead(ms))
        return true;
    checkPortError();
    return false;
}

void SerialPortLink::checkPortError()
{
    const QSerialPort::SerialPortError error = port_->error();
    if (meansGone(error))
        failGone();
    if (error != QSerialPort::NoError) {
        qCDebug(lcSerialPort) << "port" << portName_ << "reports" << port_->errorString();
        port_->clearError();
    }
}

void SerialPortLink::failGone()
{
    // Logs before close(), which destroys the port that holds the error string. portName_ survives
    // close for the thrown message.
    qCWarning(lcSerialPort) << "serial port" << portName_ << "failed:" << port_->errorString();
    close();
    throw PortError(QStringLiteral("The serial port %1 is no longer available").arg(portName_));
}

QByteArray SerialPortLink::takePending(qsizetype count)
{
    // A count past the end takes all of pending_.
    const QByteArray taken = pending_.left(count);
    pending_.remove(0, count);
    return taken;
}

} // namespace korvane
