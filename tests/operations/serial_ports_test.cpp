#include "reader/serial_ports.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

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
    EXPECT_EQ(findPortByUsbIdentity(ports, "0403:6001:A10K3XYZ"), "/dev/ttyUSB1");
    EXPECT_EQ(findPortByUsbIdentity(ports, "0403:6001:OTHER"), "");
    EXPECT_EQ(findPortByUsbIdentity(ports, ""), "");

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

TEST(SerialPorts, AnExtraPortIsListedOnce)
{
    const QList<SerialPortDescription> ports = describeSerialPorts({"/dev/pts/77", "/dev/pts/77", ""});
    const auto count = std::count_if(ports.begin(), ports.end(),
                                     [](const SerialPortDescription& port) { return port.path == "/dev/pts/77"; });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ports.back().summary(), "/dev/pts/77");
}

} // namespace
} // namespace korvane
