#pragma once

#include "reader/reader_link.h"

#include <csignal>

namespace korvane {

// SIGINT, SIGTERM and SIGHUP stop a running reader command as its Stop would: the watched
// link is cancelled, so the command ends after the exchange in progress (never inside a
// frame) and records what it did. A second signal ends the process at once with exit
// 128 + signal: the intent of every value whose frames began is already in the audit trail.
// One instance at a time; the handlers in place before it come back when it goes.
class SignalStop {
public:
    SignalStop();
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    // The link a signal cancels; one received before is applied at once.
    void watch(ReaderLink* link);
    // A descriptor that gets one byte per signal, for an event loop to notice it (-1: none).
    void notifyOn(int fd);

    // The first signal received since the instance was made; 0 when none.
    static int received();
    // The exit code of a process stopped by signal: 128 + signal.
    static int exitCodeOf(int signal) { return 128 + signal; }
    // "SIGINT", "SIGTERM", "SIGHUP".
    static const char* nameOf(int signal);

private:
    struct sigaction previous_[3] = {};
};

} // namespace korvane
