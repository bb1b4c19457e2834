/*
 * Runs audit uploads on one worker thread. The loop sleeps until request raises requested_ above
 * handled_, or until the destructor sets stopping_. It then uploads with the mutex released and
 * sets handled_ to the count it saw on waking, so several requests made before that are served by
 * one upload. drain waits on done_ until handled_ reaches the count at its call.
 */
#include "plant/background_upload.h"

#include "plant/audit_upload.h"
#include "plant/plant_schema.h"

namespace korvane {

namespace {

constexpr int kConnectTimeoutS = 3;

} // namespace

// thread_ is the last member, so loop starts only after the other fields are initialized.
BackgroundUpload::BackgroundUpload(QString conninfo, std::function<void()> finished)
    : conninfo_(std::move(conninfo)), finished_(std::move(finished)), thread_([this] { loop(); })
{
}

BackgroundUpload::~BackgroundUpload()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void BackgroundUpload::request()
{
    {
        const std::lock_guard lock(mutex_);
        ++requested_;
    }
    wake_.notify_all();
}

void BackgroundUpload::drain()
{
    std::unique_lock lock(mutex_);
    const quint64 target = requested_;
    done_.wait(lock, [&] { return handled_ >= target || stopping_; });
}

QString BackgroundUpload::lastError() const
{
    const std::lock_guard lock(mutex_);
    return lastError_;
}

void BackgroundUpload::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || requested_ > handled_; });
        // The loop returns only when nothing is pending; with stopping_ set and requests
        // outstanding, it uploads once more, and the destructor's join waits for that.
        if (requested_ == handled_ && stopping_)
            return;
        // Every request made until now is answered by this one upload.
        const quint64 target = requested_;
        lock.unlock();
        QString error;
        try {
            if (waitingRecordCount() > 0) {
                PlantConnection connection(conninfo_, kConnectTimeoutS);
                requireSchema(connection);
                uploadWaitingRecords(connection);
            }
        } catch (const PlantError& failure) {
            error = failure.text();
        }
        lock.lock();
        // lastError_ is overwritten on each pass, so a successful upload clears an earlier error.
        lastError_ = error;
        handled_ = target;
        done_.notify_all();
        if (finished_) {
            // finished_ runs without the mutex, so it may call request or lastError without
            // deadlocking.
            lock.unlock();
            finished_();
            lock.lock();
        }
    }
}

} // namespace korvane
