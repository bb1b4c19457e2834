#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace korvane {

// Watches the connected reader once a second while the window is idle: says when its device
// has gone, and when the same device is back (the same USB identity at whatever path, else the
// same path). The window closes and reopens the port on the command thread; the watch only looks.
class ReaderWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    // What a port closed without the operator asking means.
    enum class Closed {
        // Not watched, or it failed with its device still there: nothing to wait for.
        NotWatched,
        // Its device has gone: the watch now waits for it.
        Unplugged,
        // A reopening (or the operator's CONNECT) failed while waiting: the watch waits on.
        StillWaiting,
    };

    // idle: whether the window may run a command now; the watch looks only then.
    explicit ReaderWatch(std::function<bool()> idle, QObject* parent = nullptr);

    // The port at path is open: watch its device (usbIdentity empty for a port without USB data).
    void watch(const QString& path, const QString& usbIdentity);
    // The operator disconnected or chose another port: watch no more.
    void stop();
    Closed portClosed();
    // Watching an open port.
    bool connected() const { return state_ == State::Connected; }
    // Waiting for the device to come back.
    bool waiting() const { return state_ == State::Waiting || state_ == State::Reopening; }
    // Reopenings that failed since the watch began to wait.
    int failedReopenings() const { return failedReopenings_; }

signals:
    // The device of the open port has gone: close the port, then tell portClosed().
    void gone();
    // The device is back at path: reopen it, then tell watch() or portClosed().
    void back(const QString& path);

private:
    enum class State { Off, Connected, Closing, Waiting, Reopening };

    void check();
    // The open port still leads to the device it was opened on.
    bool openDevicePresent() const;
    // Where the watched device is now; empty when it is not there.
    QString locate() const;

    std::function<bool()> idle_;
    QTimer timer_;
    State state_ = State::Off;
    QString path_;
    QString usbIdentity_;
    // The device file behind path_ when it was opened (empty for a port that is no file): a
    // link re-pointed to another device means the old one has gone.
    QString devicePath_;
    int failedReopenings_ = 0;
};

} // namespace korvane
