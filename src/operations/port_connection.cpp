/*
 * Connects and disconnects the reader's serial port and keeps the connection panel and controls in
 * step with it. After opening, connectReader makes sure the reader runs at 115200 baud before it
 * enables the tag check and grid buttons. If the baud query or switch throws, those controls stay
 * disabled.
 */
#include "operations/commands.h"

#include <QSerialPortInfo>

namespace korvane {

QStringList listSerialPorts(const QStringList& extraPorts)
{
    QStringList ports;
    // System ports are listed first; extra names are added after them only if not empty and not
    // already present.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    for (const QString& port : extraPorts)
        if (!port.isEmpty() && !ports.contains(port))
            ports.append(port);
    return ports;
}

void connectReader(ReaderLink& link, const QString& portName)
{
    Operator& op = link.op();
    link.serial().open(portName);
    op.setStatusText(spConnection, QStringLiteral("CONNECTED"));
    op.clearConsole();
    // Runs before the controls are enabled, so a failure here leaves the tag check and grid
    // buttons off.
    queryBaudRate(link);
    op.setControlEnabled(Control::CheckTagPresence, true);
    op.setControlEnabled(Control::GridButtons, true);
}

void disconnectReader(ReaderLink& link)
{
    Operator& op = link.op();
    link.serial().close();
    op.setStatusText(spConnection, QStringLiteral("DISCONNECTED"));
    op.setControlEnabled(Control::CheckTagPresence, false);
    op.setControlEnabled(Control::ExpertButton, false);
    op.setControlEnabled(Control::GridButtons, false);
}

void queryBaudRate(ReaderLink& link)
{
    // Answer character 9 is the rate digit; 7 means 115200.
    const QByteArray answer = link.exchangeUntraced(frames::baudRateQuery, kExchangeWaitMs);
    // A short answer, or any other digit, leads to a switch.
    if (answer.size() >= 9 && answer.at(8) == '7') {
        link.op().appendConsole(QStringLiteral("\r\nBAUDRATE IS ALREADY SET TO 115200"));
        return;
    }
    // A failed switch is tried once more; a second failure goes to the caller.
    try {
        switchBaudRate(link);
    } catch (const PortError&) {
        switchBaudRate(link);
    }
}

void switchBaudRate(ReaderLink& link)
{
    // The switch frame is sent at the old rate of 19200, and the port moves to 115200 only
    // afterwards, because the reader changes its rate once it gets this frame.
    link.serial().setBaudRate(19200);
    link.exchange(frames::baudRateSwitch, kExchangeWaitMs);
    link.serial().setBaudRate(115200);
    link.op().appendConsole(QStringLiteral("\r\nBAUDRATE WAS 19200 NOW IS 115200"));
}

} // namespace korvane
