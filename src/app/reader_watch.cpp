/*
 * Follows one open reader port through five states, looking once a second but only when the idle
 * callback says yes. watch() starts at Connected; check() moves Connected to Closing with gone()
 * when the open device has left, and Waiting to Reopening with back() once locate() finds it
 * again. The window closes or reopens the port, then reports through watch() or portClosed(),
 * which settles Closing and a failed Reopening into Waiting. stop() ends everything from any
 * state.
 */
#include "app/reader_watch.h"

#include "reader/serial_ports.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace korvane {

Q_LOGGING_CATEGORY(lcReaderWatch, "korvane.app.readerwatch")

ReaderWatch::ReaderWatch(std::function<bool()> idle, QObject* parent) : QObject(parent), idle_(std::move(idle))
{
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ReaderWatch::check);
}

void ReaderWatch::watch(const QString& path, const QString& usbIdentity)
{
    state_ = State::Connected;
    path_ = path;
    usbIdentity_ = usbIdentity;
    devicePath_ = QFileInfo(path).canonicalFilePath();
    failedReopenings_ = 0;
    qCInfo(lcReaderWatch) << "watching" << path << usbIdentity << devicePath_;
    timer_.start();
}

void ReaderWatch::stop()
{
    state_ = State::Off;
    timer_.stop();
}

ReaderWatch::Closed ReaderWatch::portClosed()
{
    switch (state_) {
    case State::Off:
        return Closed::NotWatched;
    case State::Connected:
        // A command failed on the port: wait only when its device has gone.
        if (openDevicePresent()) {
            stop();
            return Closed::NotWatched;
        }
        state_ = State::Waiting;
        return Closed::Unplugged;
    case State::Closing:
        state_ = State::Waiting;
        return Closed::Unplugged;
    case State::Reopening:
        // The count lets the caller report only the first failed reopening, since check() tries
        // again a second later.
        ++failedReopenings_;
        state_ = State::Waiting;
        return Closed::StillWaiting;
    case State::Waiting:
        return Closed::StillWaiting;
    }
    return Closed::NotWatched;
}

void ReaderWatch::check()
{
    if (!idle_())
        return;
    if (state_ == State::Connected && !openDevicePresent()) {
        qCInfo(lcReaderWatch) << "reader gone from" << path_;
        state_ = State::Closing;
        emit gone();
    } else if (state_ == State::Waiting) {
        const QString at = locate();
        if (at.isEmpty())
            return;
        qCInfo(lcReaderWatch) << "reader back at" << at;
        state_ = State::Reopening;
        emit back(at);
    }
}

bool ReaderWatch::openDevicePresent() const
{
    const QString at = locate();
    // With devicePath_ empty (the port is no file), being found is enough; otherwise, a link that
    // now resolves to another device file counts as gone.
    return !at.isEmpty() && (devicePath_.isEmpty() || QFileInfo(at).canonicalFilePath() == devicePath_);
}

QString ReaderWatch::locate() const
{
    return locateDevice(path_, usbIdentity_);
}

} // namespace korvane
