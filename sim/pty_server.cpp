/*
 * Runs a ReaderSimulator behind a pseudo-terminal: open makes a non-blocking master and a raw
 * slave, and serve then loops on poll over the master and the stop descriptor. Bytes read from the
 * master become requests through takeRequests, and each reply goes into the LineSchedule at the
 * time it is handled. After every wake-up, releaseDue moves the answers now due into output_ and
 * flushOutput writes as much as the master accepts. pollTimeoutMs ties the sleep to the next due
 * time.
 */
#include "sim/pty_server.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPty, "korvane.sim.pty")

namespace korvane {

namespace {

constexpr int kReadChunk = 4096;
// Answers nobody reads are dropped beyond this, so a tool that never reads cannot grow memory.
constexpr qsizetype kMaxUnreadOutput = 1 << 20;

QString systemError(const char* what)
{
    return QString("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

bool makeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    // Raw mode turns off echo, line editing and character translation, so frames ending in CR pass
    // byte for byte.
    cfmakeraw(&settings);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

} // namespace

std::unique_ptr<PtyServer> PtyServer::open(QString* error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        *error = systemError("Cannot open a pseudo-terminal");
        return nullptr;
    }
    // ptsname is only called once grantpt and unlockpt succeed; a null name leaves slave at -1 and
    // takes the failure path.
    const char* name = (grantpt(master) == 0 && unlockpt(master) == 0) ? ptsname(master) : nullptr;
    const int slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0 || !makeRaw(slave)) {
        *error = systemError("Cannot set up the pseudo-terminal");
        if (slave >= 0)
            ::close(slave);
        ::close(master);
        return nullptr;
    }
    return std::unique_ptr<PtyServer>(new PtyServer(master, slave, QString::fromLocal8Bit(name)));
}

PtyServer::PtyServer(int master, int slave, QString slavePath)
    : master_(master), slave_(slave), slavePath_(std::move(slavePath))
{
}

PtyServer::~PtyServer()
{
    ::close(slave_);
    ::close(master_);
}

bool PtyServer::serve(ReaderSimulator& simulator, int stopFd, const TagChanged& onTagChanged,
                      const BeforeRequests& beforeRequests)
{
    for (;;) {
        // POLLOUT is asked for only while output waits; otherwise a master that can take bytes
        // would wake poll at once on every pass.
        const short masterEvents = output_.isEmpty() ? POLLIN : POLLIN | POLLOUT;
        pollfd fds[2] = {{master_, masterEvents, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, pollTimeoutMs()) < 0 && errno != EINTR) {
            qCCritical(lcPty).noquote() << systemError("poll failed");
            return false;
        }
        // The stop is checked first, so it ends serving even while answers are still queued or
        // unwritten.
        if (fds[1].revents & POLLIN)
            return true;
        // Held open by us, the line cannot hang up; an error here would only repeat forever.
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
            qCCritical(lcPty) << "The pseudo-terminal failed";
            return false;
        }
        if (fds[0].revents & POLLIN)
            readRequests(simulator, onTagChanged, beforeRequests);
        releaseDue();
        flushOutput();
    }
}

void PtyServer::readRequests(ReaderSimulator& simulator, const TagChanged& onTagChanged,
                             const BeforeRequests& beforeRequests)
{
    char buffer[kReadChunk];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count <= 0) {
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            qCWarning(lcPty) << systemError("Reading the pseudo-terminal failed");
        return;
    }
    // Every complete request from this read is handled in order, each one timed when it is
    // handled.
    for (const QByteArray& request : simulator.takeRequests(QByteArray(buffer, static_cast<qsizetype>(count)))) {
        if (beforeRequests)
            beforeRequests(simulator, request, Clock::now());
        const Reply reply = simulator.handleRequest(request);
        // The saver runs before the reply is scheduled, so the image holds the change before its
        // answer can leave.
        if (reply.tagChanged && onTagChanged)
            onTagChanged(simulator.tag());
        schedule_.add(reply, Clock::now());
    }
}

void PtyServer::releaseDue()
{
    output_ += schedule_.takeDue(Clock::now());
    // Past 1,048,576 bytes the whole buffer goes, even an answer that was already partly written.
    if (output_.size() > kMaxUnreadOutput) {
        qCWarning(lcPty) << "Nobody reads the answers: dropping" << output_.size() << "bytes";
        output_.clear();
    }
}

void PtyServer::flushOutput()
{
    if (output_.isEmpty())
        return;
    const ssize_t written = ::write(master_, output_.constData(), static_cast<size_t>(output_.size()));
    // A partial write keeps the rest for the next pass, when POLLOUT is asked for again.
    if (written > 0)
        output_.remove(0, written);
    else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        qCWarning(lcPty) << systemError("Writing the pseudo-terminal failed");
        output_.clear();
    }
}

// Sleep until the next scheduled answer is due, or until something happens.
int PtyServer::pollTimeoutMs() const
{
    const auto due = schedule_.nextDue();
    // A timeout of -1 lets poll sleep until input or a stop arrives.
    if (!due)
        return -1;
    const auto wait = *due - Clock::now();
    if (wait <= Clock::duration::zero())
        return 0;
    // A hold-back of weeks would not fit poll's int: wake up early and look again.
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<int>(std::min<decltype(waitMs)>(waitMs, std::numeric_limits<int>::max()));
}

} // namespace korvane
