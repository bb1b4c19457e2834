#pragma once

#include "reader/serial_link.h"

#include <QByteArrayList>

namespace korvane::bench {

// Passes every call to the real serial line and keeps what was written, one entry per write:
// the requests of a command, to replay them to an in-process simulator.
class RecordingLink : public SerialLinkDecorator {
public:
    using SerialLinkDecorator::SerialLinkDecorator;

    void write(const QByteArray& bytes) override;

    // Everything written since the last take, in order; the record starts afresh.
    QByteArrayList takeWritten();

private:
    QByteArrayList written_;
};

} // namespace korvane::bench
