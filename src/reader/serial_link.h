#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace korvane {

// The serial port failed: not open, could not be opened, device gone, write timed out.
class PortError : public std::runtime_error {
public:
    explicit PortError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The serial line, as the reader link needs it. Blocking calls; used from one thread at a time.
// Every call but isOpen and close throws PortError when the port fails or is not open.
class SerialLink {
public:
    virtual ~SerialLink() = default;

    virtual void open(const QString& portName) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString portName() const = 0;
    virtual void setBaudRate(int baud) = 0;
    // Returns once every byte is sent.
    virtual void write(const QByteArray& bytes) = 0;
    // Drops whatever has arrived and not been read.
    virtual void discardInput() = 0;
    // Reads what arrives until the deadline (milliseconds from now) passes, maxBytes have
    // arrived, or, when stopAtCr is set, a CR has arrived. Never returns bytes past that CR:
    // they stay in the input. A deadline of 0 returns what has already arrived.
    virtual QByteArray read(int maxBytes, int deadlineMs, bool stopAtCr) = 0;
};

// Passes every call to another serial line; decorators override only what they change.
class SerialLinkDecorator : public SerialLink {
public:
    explicit SerialLinkDecorator(SerialLink& inner) : inner_(inner) {}

    void open(const QString& portName) override { inner_.open(portName); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    QString portName() const override { return inner_.portName(); }
    void setBaudRate(int baud) override { inner_.setBaudRate(baud); }
    void write(const QByteArray& bytes) override { inner_.write(bytes); }
    void discardInput() override { inner_.discardInput(); }
    QByteArray read(int maxBytes, int deadlineMs, bool stopAtCr) override
    {
        return inner_.read(maxBytes, deadlineMs, stopAtCr);
    }

protected:
    SerialLink& inner_;
};

} // namespace korvane
