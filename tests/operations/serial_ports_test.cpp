/*
 * Checks how serial ports are described and found again. A port's summary and its "vid:pid:serial"
 * USB identity come from what is known of it, and lookups move between path and identity within a
 * port list. locateDevice prefers the identity and falls back to the path, and for a path outside
 * any list it goes by whether the file exists. describeSerialPorts adds extra paths to what the
 * system lists.
 */
#include "reader/serial_ports.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// The summary is the path, two spaces, the description, the manufacturer in parentheses, "USB"
// with four lowercase hex digits for vendor and product, then the serial, with each unknown part
// left out. The identity is empty without USB ids and ends in a bare colon when the serial is
// empty, as in "2fe3:0001:".
TEST(SerialPorts, ADeviceIsNamedWithWhatIsKnownOfIt)
{
    const struct {
        SerialPortDescription port;
        QString summary;
        QString identity;
    } cases[] = {
        {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A10K3XYZ", 0x0403, 0x6001},
         "/dev/ttyUSB0  FT232R USB UART (FTDI), USB 0403:6001, serial A10K3XYZ", "0403:6001:A10K3XYZ"},
        {{"/dev/ttyACM0", "Reader", "", "", 0x2fe3, 0x0001}, "/dev/ttyACM0  Reader, USB 2fe3:0001", "2fe3:0001:"},
        {{"/dev/ttyS0", "", "", "", std::nullopt, std::nullopt}, "/dev/ttyS0", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.port.summary(), c.summary);
        EXPECT_EQ(c.port.usbIdentity(), c.identity);
    }
}

TEST(SerialPorts, AReaderIsFoundAgainByItsUsbIdentityUnderAnotherPath)
{
    const QList<SerialPortDescription> ports{
        {"/dev/ttyS0", "", "", "", std::nullopt, std::nullopt},
        {"/dev/ttyUSB1", "FT232R USB UART", "FTDI", "A10K3XYZ", 0x0403, 0x6001},
    };
    // An identity that no port has, or an empty identity, gives an empty path rather than any
    // port.
    EXPECT_EQ(findPortByUsbIdentity(ports, "0403:6001:A10K3XYZ"), "/dev/ttyUSB1");
    EXPECT_EQ(findPortByUsbIdentity(ports, "0403:6001:OTHER"), "");
    EXPECT_EQ(findPortByUsbIdentity(ports, ""), "");
    EXPECT_EQ(usbIdentityAt(ports, "/dev/ttyUSB1"), "0403:6001:A10K3XYZ");
    // A port without USB ids, or a path no port has, gives an empty identity.
    EXPECT_EQ(usbIdentityAt(ports, "/dev/ttyS0"), "");
    EXPECT_EQ(usbIdentityAt(ports, "/dev/ttyUSB9"), "");

    // The remembered reader is preselected where it is now; a path alone stays the path.
    const struct {
        QString path;
        QString identity;
        QString expected;
    } remembered[] = {
        {"/dev/ttyUSB0", "0403:6001:A10K3XYZ", "/dev/ttyUSB1"},
        {"/dev/ttyUSB0", "0403:6001:OTHER", "/dev/ttyUSB0"},
        {"/dev/ttyS0", "", "/dev/ttyS0"},
    };
    for (const auto& c : remembered)
        EXPECT_EQ(rememberedPort(ports, c.path, c.identity), c.expected) << c.path.toStdString();
}

// The one way the station and the window's watch find the reader's device again.
TEST(SerialPorts, ADeviceIsLocatedByItsUsbIdentityFirstThenByItsPath)
{
    const SerialPortDescription reader{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A10K3XYZ", 0x0403, 0x6001};
    const SerialPortDescription readerMoved{"/dev/ttyUSB3", "FT232R USB UART", "FTDI", "A10K3XYZ", 0x0403, 0x6001};
    const SerialPortDescription other{"/dev/ttyUSB0", "CP2102", "Silicon Labs", "0001", 0x10c4, 0xea60};
    const SerialPortDescription plain{"/dev/ttyS0", "", "", "", std::nullopt, std::nullopt};
    const SerialPortDescription otherAtPlainPath{"/dev/ttyS0", "CP2102", "Silicon Labs", "0001", 0x10c4, 0xea60};
    const QString identity = reader.usbIdentity();
    const struct {
        const char* name;
        QList<SerialPortDescription> ports;
        QString path;
        QString identity;
        QString expected;
    } cases[] = {
        {"the same device at its path", {plain, reader}, "/dev/ttyUSB0", identity, "/dev/ttyUSB0"},
        {"the same device at a new path", {plain, readerMoved}, "/dev/ttyUSB0", identity, "/dev/ttyUSB3"},
        {"another device at the old path", {plain, other}, "/dev/ttyUSB0", identity, ""},
        {"another device at the old path, the reader at a new one", {other, readerMoved}, "/dev/ttyUSB0", identity,
         "/dev/ttyUSB3"},
        {"the device gone", {plain}, "/dev/ttyUSB0", identity, ""},
        {"no USB data, at its path", {plain, other}, "/dev/ttyS0", "", "/dev/ttyS0"},
        {"no USB data, its path gone", {other}, "/dev/ttyS0", "", ""},
        {"no USB data, a USB device now at its path", {otherAtPlainPath}, "/dev/ttyS0", "", ""},
        {"no ports", {}, "/dev/ttyUSB0", identity, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(locateDevice(c.ports, c.path, c.identity), c.expected) << c.name;
}

// A pseudo-terminal is no port the system lists: it is there while its file is.
TEST(SerialPorts, APortGivenByPathIsLocatedWhileItsFileExists)
{
    // The two-argument locateDevice checks the file itself. It gives the path once the file
    // exists, and an empty path when an identity is asked for, since a plain file has none.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("reader");
    EXPECT_EQ(locateDevice(path, ""), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(locateDevice(path, ""), path);
    EXPECT_EQ(locateDevice(path, "0403:6001:NOT-HERE"), "");
}

TEST(SerialPorts, AnExtraPortIsListedOnce)
{
    // The same extra path given twice and an empty path: the port appears once, at the end of the
    // list, with its path as its whole summary.
    const QList<SerialPortDescription> ports = describeSerialPorts({"/dev/pts/77", "/dev/pts/77", ""});
    const auto count = std::count_if(ports.begin(), ports.end(),
                                     [](const SerialPortDescription& port) { return port.path == "/dev/pts/77"; });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ports.back().summary(), "/dev/pts/77");
}

} // namespace
} // namespace korvane
