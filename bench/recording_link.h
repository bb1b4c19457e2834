#pragma once

#include "reader/serial_link.h"

#include <QByteArrayList>

namespace korvane::bench {

// Passes every call to the real serial line and keeps what was written, one entry per write:
// the requests of a command, to replay them to an in-process simulator.
class RecordingLink : public SerialLink {
public:
    explicit RecordingLink(SerialLink& line) : line_(line) {}

    void open(const QString& portName) override { line_.open(portName); }
    void close() override { line_.close(); }
    bool isOpen() const override { return line_.isOpen(); }
    QString portName() const override { return line_.portName(); }
    void setBaudRate(int baud) override { line_.setBaudRate(baud); }
    void write(const QByteArray& bytes) override;
    void discardInput() override { line_.discardInput(); }
    QByteArray read(int maxBytes, int deadlineMs, bool stopAtCr) override;

    // Everything written since the last take, in order; the record starts afresh.
    QByteArrayList takeWritten();

private:
    SerialLink& line_;
    QByteArrayList written_;
};

} // namespace korvane::bench
