#pragma once

#include "reader/link_clock.h"
#include "reader/serial_link.h"
#include "sim/line_schedule.h"
#include "sim/reader_simulator.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace korvane {

// The simulated reader on an in-memory line with a virtual clock: the serial line of the
// reader link without a pseudo-terminal and without real waiting. Answers go out as the
// reader's line schedule plans them (in request order, with every hold-back and work time);
// a read that waits moves the clock on to the next answer byte or to its deadline.
class MemoryLine : public SerialLink {
public:
    // Runs before each request reaches the reader: tests move tags by request counts here.
    using BeforeRequest = std::function<void(ReaderSimulator&)>;

    MemoryLine(ReaderSimulator& simulator, VirtualLinkClock& clock);

    void open(const QString& portName) override;
    void close() override;
    bool isOpen() const override { return open_; }
    QString portName() const override { return portName_; }
    void setBaudRate(int baud) override;
    void write(const QByteArray& bytes) override;
    void discardInput() override;
    QByteArray read(int maxBytes, int deadlineMs, bool stopAtCr) override;

    void setBeforeRequest(BeforeRequest hook) { beforeRequest_ = std::move(hook); }
    // Every byte the tool wrote, in order.
    const QByteArray& written() const { return written_; }

private:
    void requireOpen() const;
    LineSchedule::Clock::time_point now() const;
    void takeDue();
    QByteArray takePending(qsizetype count);

    ReaderSimulator& simulator_;
    VirtualLinkClock& clock_;
    LineSchedule schedule_;
    BeforeRequest beforeRequest_;
    QByteArray pending_;
    QByteArray written_;
    QString portName_;
    bool open_ = false;
};

} // namespace korvane
