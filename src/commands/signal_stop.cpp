/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that records the first signal, asks the
 * watched reader link to cancel and writes one byte to an optional descriptor, while a second
 * signal ends the process at once. The handler reaches its state through file-scope atomics, which
 * the instance's methods set. The constructor clears the recorded signal and installs the handler,
 * keeping the previous handlers, and the destructor puts those back before clearing the link and
 * the descriptor.
 */
#include "commands/signal_stop.h"

#include <atomic>
#include <unistd.h>

namespace korvane {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t receivedSignal = 0;
std::atomic<ReaderLink*> watchedLink{nullptr};
std::atomic<int> notifyFd{-1};
// The handler reads these atomics, so they must be lock-free for a signal handler to use them.
static_assert(std::atomic<ReaderLink*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Only async-signal-safe work: flags, one write(2), _exit.
extern "C" void stopOnSignal(int signal)
{
    // A nonzero flag means this is the second signal, so the process exits with 128 + signal;
    // SIGINT, signal 2, gives 130.
    if (receivedSignal != 0)
        ::_exit(SignalStop::exitCodeOf(signal));
    receivedSignal = signal;
    if (ReaderLink* link = watchedLink.load())
        link->requestCancel();
    if (const int fd = notifyFd.load(); fd >= 0) {
        const char byte = char(signal);
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
}

} // namespace

SignalStop::SignalStop()
{
    receivedSignal = 0;
    struct sigaction action = {};
    action.sa_handler = stopOnSignal;
    // A wait interrupted by the signal goes on: the exchange in progress ends as it would.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // All three signals are blocked while the handler runs, so a second signal is handled only
    // after the first handler has returned.
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &previous_[i]);
}

SignalStop::~SignalStop()
{
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &previous_[i], nullptr);
    watchedLink.store(nullptr);
    notifyFd.store(-1);
}

void SignalStop::watch(ReaderLink* link)
{
    watchedLink.store(link);
    if (link && receivedSignal != 0)
        link->requestCancel();
}

void SignalStop::notifyOn(int fd)
{
    notifyFd.store(fd);
}

int SignalStop::received()
{
    return receivedSignal;
}

const char* SignalStop::nameOf(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

} // namespace korvane
