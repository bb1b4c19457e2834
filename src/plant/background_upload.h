#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvane {

// Sends the waiting audit records on a thread of its own whenever asked (after each tag or
// command), so that a slow or absent server never holds up a write. A failure is kept for
// status lines; the records wait locally and go with the next request.
class BackgroundUpload {
public:
    // finished, when given, runs on the upload's thread after each upload.
    explicit BackgroundUpload(QString conninfo, std::function<void()> finished = {});
    // Stops the thread; an upload in progress finishes first.
    ~BackgroundUpload();
    BackgroundUpload(const BackgroundUpload&) = delete;
    BackgroundUpload& operator=(const BackgroundUpload&) = delete;

    // Asks for an upload; returns at once.
    void request();
    // Waits until every request made so far was handled (for the end of a run).
    void drain();
    // Why the last upload failed; empty when it succeeded.
    QString lastError() const;

private:
    void loop();

    QString conninfo_;
    std::function<void()> finished_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    quint64 requested_ = 0;
    quint64 handled_ = 0;
    bool stopping_ = false;
    QString lastError_;
    std::thread thread_;
};

} // namespace korvane
