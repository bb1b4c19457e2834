#pragma once

#include "reader/serial_link.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <memory>

namespace korvane {

// The serial line over QSerialPort with its blocking calls. Open, use and close it on one
// thread: a non-GUI command thread in the window, the main thread in the command-line tool.
// The port object is made by open() and destroyed by close(), on the calling thread.
class SerialPortLink : public SerialLink {
public:
    static constexpr int kDefaultBaudRate = 115200;

    SerialPortLink() = default;
    ~SerialPortLink() override;
    SerialPortLink(const SerialPortLink&) = delete;
    SerialPortLink& operator=(const SerialPortLink&) = delete;

    // 115200 baud, 8N1, no flow control, DTR and RTS off.
    void open(const QString& portName) override;
    void close() override;
    bool isOpen() const override;
    QString portName() const override { return portName_; }
    void setBaudRate(int baud) override;
    void write(const QByteArray& bytes) override;
    void discardInput() override;
    QByteArray read(int maxBytes, int deadlineMs, bool stopAtCr) override;

private:
    QSerialPort& openPort();
    void lowerControlLines();
    void acceptControlLineRefusal(const char* line);
    // Moves what the port has received into pending_.
    void drain();
    // Waits up to ms for more input; false when none came.
    bool waitForInput(int ms);
    // Throws PortError for a port that has failed; clears a time-out.
    void checkPortError();
    [[noreturn]] void failGone();
    QByteArray takePending(qsizetype count);

    std::unique_ptr<QSerialPort> port_;
    QString portName_;
    // Bytes received but not yet returned: what followed a CR, kept for the next read.
    QByteArray pending_;
};

} // namespace korvane
