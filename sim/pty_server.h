#pragma once

#include "sim/line_schedule.h"
#include "sim/reader_simulator.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace korvane {

// Serves a ReaderSimulator on a pseudo-terminal: the tool opens the slave side as its serial port.
class PtyServer {
public:
    using Clock = std::chrono::steady_clock;
    using TagChanged = std::function<void(const TagMemory&)>;
    // Runs before the simulator handles each request, with the request: it may change the tag
    // in the field (tags passing by).
    using BeforeRequests = std::function<void(ReaderSimulator&, const QByteArray& request, Clock::time_point)>;

    // Opens a pseudo-terminal in raw mode; nothing, and *error set, when that fails.
    static std::unique_ptr<PtyServer> open(QString* error);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    QString slavePath() const { return slavePath_; }

    // Answers requests until stopFd becomes readable (a signalfd for SIGTERM/SIGINT): true;
    // false when the pseudo-terminal fails. onTagChanged runs before the answer of a request
    // that changed the tag is sent.
    bool serve(ReaderSimulator& simulator, int stopFd, const TagChanged& onTagChanged,
               const BeforeRequests& beforeRequests = {});

private:
    PtyServer(int master, int slave, QString slavePath);
    void readRequests(ReaderSimulator& simulator, const TagChanged& onTagChanged,
                      const BeforeRequests& beforeRequests);
    void releaseDue();
    void flushOutput();
    int pollTimeoutMs() const;

    int master_;
    // Held open so that the master never sees EIO while the tool has the port closed.
    int slave_;
    QString slavePath_;
    LineSchedule schedule_;
    QByteArray output_;
};

} // namespace korvane
