/*
 * Reads expert passwords from the controlling terminal with echo off, or from standard input, and
 * passes them to an ExpertLock to unlock or to change the password. Each password lives in a
 * Secret, which zeroes its bytes with sodium_memzero when it goes out of scope. attemptWhenDue
 * wraps the call to the lock: while the lock answers TooEarly, it announces the wait, sleeps and
 * tries again, so terminal callers block through the delay. changeExpertPassword reads the current
 * password only when one is configured and checks each password's text before the lock is asked.
 * On the terminal it asks twice for the new password.
 */
#include "access/password_input.h"

#include <QThread>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace korvane {

namespace {

// A password the operator gave, wiped when it goes.
class Secret {
public:
    explicit Secret(std::optional<QByteArray> bytes) : bytes_(std::move(bytes)) {}
    ~Secret()
    {
        // Only a given, non-empty password has bytes to wipe.
        if (bytes_ && !bytes_->isEmpty())
            sodium_memzero(bytes_->data(), size_t(bytes_->size()));
    }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    bool given() const { return bytes_.has_value(); }
    const QByteArray& bytes() const { return *bytes_; }

private:
    std::optional<QByteArray> bytes_;
};

std::optional<QByteArray> readLine(FILE* stream)
{
    QByteArray line;
    // Room for any sensible password, so that growing leaves no stray copies behind.
    line.reserve(1024);
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF && c != '\n')
        line.append(char(c));
    // End of input with nothing read means no password was given. A last line without a newline is
    // still returned, and an empty line gives an empty password, not a missing one.
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

#ifdef Q_OS_UNIX
std::optional<QByteArray> promptOnTerminal(const QString& prompt)
{
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    termios saved{};
    // When /dev/tty is not a terminal, echo is left alone and the line is still read from it.
    const bool isTerminal = tcgetattr(fileno(tty), &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH drops any input typed before the prompt, so it is never taken as part of the
        // password.
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    std::fputs(prompt.toLocal8Bit().constData(), tty);
    std::fflush(tty);
    std::optional<QByteArray> line = readLine(tty);
    if (isTerminal)
        tcsetattr(fileno(tty), TCSAFLUSH, &saved);
    // With echo off, the operator's Enter printed no newline, so this moves the terminal to a
    // fresh line.
    std::fputs("\n", tty);
    std::fclose(tty);
    return line;
}
#else
// Without a POSIX terminal there is no prompt with echo off: passwords come from standard input
// (--password-stdin) there.
std::optional<QByteArray> promptOnTerminal(const QString&)
{
    return std::nullopt;
}
#endif

Secret readPassword(PasswordSource source, const QString& prompt)
{
    return Secret(source == PasswordSource::Terminal ? promptOnTerminal(prompt) : readLine(stdin));
}

// Repeats attempt while the lock answers TooEarly, sleeping out each wait after the notice.
PasswordOutcome attemptWhenDue(const ExpertLock& lock, const std::function<PasswordOutcome()>& attempt,
                               const WaitNotice& notice)
{
    PasswordOutcome outcome = attempt();
    while (outcome == PasswordOutcome::TooEarly) {
        // The wait is at least 1 ms, so a lock that answers TooEarly with no wait left still
        // sleeps instead of spinning.
        const qint64 waitMs = std::max<qint64>(lock.waitMs(), 1);
        notice(waitMs);
        QThread::msleep(ulong(waitMs));
        outcome = attempt();
    }
    return outcome;
}

PasswordChange refusedChange(PasswordOutcome outcome, bool aboutCurrent)
{
    const QString which = aboutCurrent ? QStringLiteral("current password: ") : QStringLiteral("new password: ");
    return {outcome, aboutCurrent, which + passwordOutcomeText(outcome) + QStringLiteral("; nothing was stored")};
}

} // namespace

PasswordOutcome unlockWithPassword(ExpertLock& lock, PasswordSource source, const WaitNotice& notice)
{
    if (!isExpertPasswordConfigured())
        return PasswordOutcome::NotConfigured;
    const Secret password = readPassword(source, QStringLiteral("Expert mode password: "));
    if (!password.given())
        return PasswordOutcome::NotGiven;
    return attemptWhenDue(lock, [&] { return lock.tryPassword(password.bytes()); }, notice);
}

PasswordChange changeExpertPassword(ExpertLock& lock, PasswordSource source, const WaitNotice& notice)
{
    if (isExpertPasswordSetBySite())
        return {PasswordOutcome::SetBySite, false,
                passwordOutcomeText(PasswordOutcome::SetBySite) + QStringLiteral("; nothing was stored")};
    const bool configured = isExpertPasswordConfigured();
    // With no password configured, nothing is asked. setPassword then receives an empty current
    // password, which counts as given and skips the text check.
    const Secret current = configured ? readPassword(source, QStringLiteral("Current expert mode password: "))
                                      : Secret(QByteArray());
    if (!current.given())
        return refusedChange(PasswordOutcome::NotGiven, true);
    if (const PasswordOutcome text = configured ? checkPasswordText(current.bytes()) : PasswordOutcome::Accepted;
        text != PasswordOutcome::Accepted)
        return refusedChange(text, true);

    const Secret fresh = readPassword(source, QStringLiteral("New expert mode password: "));
    if (!fresh.given())
        return refusedChange(PasswordOutcome::NotGiven, false);
    if (const PasswordOutcome text = checkPasswordText(fresh.bytes()); text != PasswordOutcome::Accepted)
        return refusedChange(text, false);
    if (source == PasswordSource::Terminal) {
        const Secret repeated = readPassword(source, QStringLiteral("Repeat the new password: "));
        // A repeat that is missing or differs refuses the change before the lock is asked.
        if (!repeated.given() || repeated.bytes() != fresh.bytes())
            return refusedChange(PasswordOutcome::Differs, false);
    }

    const PasswordOutcome outcome =
        attemptWhenDue(lock, [&] { return lock.setPassword(current.bytes(), fresh.bytes()); }, notice);
    switch (outcome) {
    case PasswordOutcome::Accepted:
        return {};
    case PasswordOutcome::StoreFailed:
    case PasswordOutcome::SetBySite:
        return {outcome, false, passwordOutcomeText(outcome) + QStringLiteral("; nothing was stored")};
    default:
        // The new password's text was checked above: what is left concerns the current one.
        return refusedChange(outcome, true);
    }
}

} // namespace korvane
