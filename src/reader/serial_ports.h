#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane {

// A serial port as the system describes it; the USB fields stay empty for other ports.
struct SerialPortDescription {
    QString path;
    QString description;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;

    // "vvvv:pppp:SERIAL" (hex IDs) for a USB device, else empty: it finds a reader again
    // after unplugging, when its path may have changed.
    QString usbIdentity() const;
    // The path, then what is known of the device: "/dev/ttyUSB0  FT232R USB UART (FTDI),
    // USB 0403:6001, serial A10K3XYZ".
    QString summary() const;
};

// The platform's serial ports in its order, then every extra port (given by path) not
// already listed.
QList<SerialPortDescription> describeSerialPorts(const QStringList& extraPorts = {});
// The path of the port whose device has that USB identity, or empty.
QString findPortByUsbIdentity(const QList<SerialPortDescription>& ports, const QString& identity);
// The USB identity of the device at path; empty for a port without USB data or a path not listed.
QString usbIdentityAt(const QList<SerialPortDescription>& ports, const QString& path);
// The same over the ports the system lists now.
QString usbIdentityAt(const QString& path);
// Where a reader's device is now, or empty when it is not there. A device with a USB identity
// is wherever that identity is listed (another device at its old path is not it); one without
// is at its path while that path is listed with no USB device on it.
QString locateDevice(const QList<SerialPortDescription>& ports, const QString& path, const QString& usbIdentity);
// The same over the ports the system lists now, with the path itself when it exists as a file
// the system does not list (a pseudo-terminal, a symbolic link).
QString locateDevice(const QString& path, const QString& usbIdentity);
// The port a remembered reader is at now: where its USB identity is listed, else its path.
QString rememberedPort(const QList<SerialPortDescription>& ports, const QString& path, const QString& usbIdentity);

} // namespace korvane
