/*
 * Maps the --expert and --password-stdin options onto a password check or a password change, and
 * turns each PasswordOutcome into a CliFailure with its exit code. Both paths read the password
 * from the terminal or from one line of standard input. Both pass announceWait along, so the user
 * is told why the tool pauses. unlockExpertMode returns only when the password is accepted; every
 * other outcome throws.
 */
#include "cli/expert_access.h"

#include "cli/cli_commands.h"
#include "access/password_input.h"

namespace korvane::cli {

namespace {

PasswordSource sourceOf(bool passwordStdin)
{
    return passwordStdin ? PasswordSource::Stdin : PasswordSource::Terminal;
}

// Said on stderr before the tool sleeps out the wait after repeated wrong passwords.
void announceWait(qint64 waitMs)
{
    // Rounds up to whole seconds, so any part of a second counts as one: 2000 ms shows "2 s", 2001
    // ms and 2500 ms show "3 s".
    printWarning(QStringLiteral("waiting %1 s after repeated wrong expert passwords").arg((waitMs + 999) / 1000));
}

} // namespace

ExpertOptions ExpertOptions::of(const CommandLine& line)
{
    return {line.isSet(QStringLiteral("expert")), line.isSet(QStringLiteral("password-stdin"))};
}

void unlockExpertMode(const ExpertOptions& options)
{
    // The flag is checked first, so no password is asked for when --expert is missing.
    if (!options.expert)
        throw CliFailure{exitPassword, QStringLiteral("this needs expert mode: give --expert")};
    ExpertLock lock;
    const PasswordOutcome outcome = unlockWithPassword(lock, sourceOf(options.passwordStdin), announceWait);
    if (outcome == PasswordOutcome::NotConfigured)
        throw CliFailure{exitPassword,
                         QStringLiteral("no expert password is configured; set one with set-expert-password")};
    // A settings store that cannot be read or written is exit 1. Every other outcome that is not
    // Accepted is exit 4.
    if (outcome == PasswordOutcome::StoreFailed)
        throw CliFailure{exitReaderError, passwordOutcomeText(outcome)};
    if (outcome != PasswordOutcome::Accepted)
        throw CliFailure{exitPassword, passwordOutcomeText(outcome)};
}

int runSetExpertPassword(const CommandLine& line)
{
    line.refuseArgumentsBeyond(0);
    const bool fromStdin = line.isSet(QStringLiteral("password-stdin"));
    ExpertLock lock;
    const PasswordChange change = changeExpertPassword(lock, sourceOf(fromStdin), announceWait);
    if (change.outcome == PasswordOutcome::Accepted) {
        printOut(QStringLiteral("The expert password is stored."));
        return exitOk;
    }
    if (change.outcome == PasswordOutcome::StoreFailed)
        throw CliFailure{exitReaderError, change.message};
    if (change.outcome == PasswordOutcome::SetBySite)
        throw CliFailure{exitPassword, change.message};
    // aboutCurrent gives exit 4 for a failure about the current password. Any other failure counts
    // as invalid input, exit 3.
    throw CliFailure{change.aboutCurrent ? exitPassword : exitInvalidInput, change.message};
}

} // namespace korvane::cli
