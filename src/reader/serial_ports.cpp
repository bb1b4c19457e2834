/*
 * Builds descriptions of serial ports from QSerialPortInfo, adds paths the system does not list,
 * and finds where a device is now. A USB device is recognised by vendor ID, product ID and serial
 * number rather than by path, so a reader plugged into another socket is still found. A device
 * without that data can only be found at its path.
 */
#include "reader/serial_ports.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace korvane {

namespace {

QString hexId(quint16 id)
{
    // Gives four lowercase hex digits, zero-padded: 0x403 gives "0403".
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

SerialPortDescription describe(const QSerialPortInfo& info)
{
    SerialPortDescription port{info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber(),
                               std::nullopt, std::nullopt};
    // The IDs stay empty when the platform gives none, which makes usbIdentity empty.
    if (info.hasVendorIdentifier())
        port.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier())
        port.productId = info.productIdentifier();
    return port;
}

} // namespace

QString SerialPortDescription::usbIdentity() const
{
    // An empty serial number still gives an identity, such as "0403:6001:".
    if (!vendorId || !productId)
        return {};
    return QStringLiteral("%1:%2:%3").arg(hexId(*vendorId), hexId(*productId), serialNumber);
}

QString SerialPortDescription::summary() const
{
    QStringList details;
    if (!description.isEmpty())
        details << (manufacturer.isEmpty() ? description : QStringLiteral("%1 (%2)").arg(description, manufacturer));
    if (vendorId && productId)
        details << QStringLiteral("USB %1:%2").arg(hexId(*vendorId), hexId(*productId));
    if (!serialNumber.isEmpty())
        details << QStringLiteral("serial %1").arg(serialNumber);
    // With no details the summary is just the path.
    return details.isEmpty() ? path : QStringLiteral("%1  %2").arg(path, details.join(QStringLiteral(", ")));
}

QList<SerialPortDescription> describeSerialPorts(const QStringList& extraPorts)
{
    QList<SerialPortDescription> ports;
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append(describe(info));
        paths.append(info.systemLocation());
    }
    for (const QString& path : extraPorts) {
        // Empty paths and paths already listed are skipped, so each path appears once.
        if (!path.isEmpty() && !paths.contains(path)) {
            ports.append({path, {}, {}, {}, std::nullopt, std::nullopt});
            paths.append(path);
        }
    }
    return ports;
}

QString findPortByUsbIdentity(const QList<SerialPortDescription>& ports, const QString& identity)
{
    // Ports without USB data have an empty identity; returning here keeps an empty identity from
    // matching them.
    if (identity.isEmpty())
        return {};
    // The first match in list order wins.
    for (const SerialPortDescription& port : ports)
        if (port.usbIdentity() == identity)
            return port.path;
    return {};
}

QString usbIdentityAt(const QList<SerialPortDescription>& ports, const QString& path)
{
    for (const SerialPortDescription& port : ports)
        if (port.path == path)
            return port.usbIdentity();
    return {};
}

QString usbIdentityAt(const QString& path)
{
    return usbIdentityAt(describeSerialPorts(), path);
}

QString locateDevice(const QList<SerialPortDescription>& ports, const QString& path, const QString& usbIdentity)
{
    if (!usbIdentity.isEmpty())
        return findPortByUsbIdentity(ports, usbIdentity);
    // A listed path with a USB device on it holds a different device from the one sought, so the
    // result is empty.
    for (const SerialPortDescription& port : ports)
        if (port.path == path)
            return port.usbIdentity().isEmpty() ? path : QString();
    return {};
}

QString locateDevice(const QString& path, const QString& usbIdentity)
{
    // Only a name with a slash that exists as a file is added, for a pseudo-terminal or link the
    // system does not list.
    const bool isFile = path.contains(QLatin1Char('/')) && QFileInfo::exists(path);
    return locateDevice(describeSerialPorts(isFile ? QStringList{path} : QStringList{}), path, usbIdentity);
}

QString rememberedPort(const QList<SerialPortDescription>& ports, const QString& path, const QString& usbIdentity)
{
    const QString found = findPortByUsbIdentity(ports, usbIdentity);
    // Falls back to the path even when that path is not listed.
    return found.isEmpty() ? path : found;
}

} // namespace korvane
