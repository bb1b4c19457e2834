#pragma once

#include "access/password_attempts.h"

#include <QByteArray>
#include <QString>

namespace korvane {

// The expert-mode password lives in the settings only as a libsodium Argon2id hash string
// (key expertPasswordHash); the password itself is never stored, logged or printed. A password is
// the bytes the operator gave, hashed as they are: valid UTF-8 (checked before any conversion,
// so two byte strings never collapse into one text), not empty, not only whitespace.

enum class PasswordOutcome {
    Accepted,      // the password was right, or the new one is stored
    Wrong,         // a wrong password (counted for the wait)
    NotConfigured, // no password is stored
    NotGiven,      // the input ended before the password
    Differs,       // the new password and its repetition differ
    NotUtf8,
    Empty,
    OnlyWhitespace,
    UnusableHash,  // the stored hash is not one this tool would verify (storedHashProblem)
    TooEarly,      // the wait after repeated wrong passwords is not over
    StoreFailed,   // the settings could not be read or written
    SetBySite,     // a site password is set: the operator cannot change it
};

// Accepted when password may be one; otherwise NotUtf8, Empty or OnlyWhitespace.
PasswordOutcome checkPasswordText(const QByteArray& password);
// The operator's words for an outcome other than Accepted (in lower case, for a message line).
QString passwordOutcomeText(PasswordOutcome outcome);

// The cost limits of a stored hash. The tool writes libsodium's interactive level (64 MiB, two
// passes, one lane); a hash asking for more than 1 GiB (libsodium's most sensitive level) or more
// than 8 passes or another lane count could take minutes or all memory to check, so it is refused
// without being computed.
inline constexpr quint64 kMaxHashMemoryKiB = 1024 * 1024;
inline constexpr quint64 kMaxHashPasses = 8;
// Why the hash string is not verified; empty for an Argon2id hash within the limits.
QString hashCostProblem(const QString& hash);

// Where the expert password comes from. A site password is a hash in the system settings
// file (Korvane/korvane-rfid.conf in /etc/xdg, then in each folder of $XDG_CONFIG_DIRS; the
// first that holds one wins): when present, it is the expert password, the user's settings
// cannot replace it and set-expert-password refuses. Without it, the hash in the user's own
// settings file is the password.
bool isExpertPasswordSetBySite();
// The file that holds the hash in use: the site's or the user's.
QString expertPasswordFileName();

bool isExpertPasswordConfigured();
// Why the configured hash is refused (hashCostProblem); empty when it is usable or none is set.
QString storedHashProblem();

// The expert lock: checks and changes of the password, with the wait after repeated wrong
// passwords (password_attempts.h). A check and its record run under a lock file beside the
// settings, so parallel runs cannot try more than one password per wait.
class ExpertLock {
public:
    explicit ExpertLock(WallClock clock = systemClockMs);

    // How long the next try must wait before it is checked; 0 when it may be checked now.
    qint64 waitMs() const;
    // Checks password against the stored hash (TooEarly while the wait runs, without checking).
    // A wrong password is counted; the right one forgets the count.
    PasswordOutcome tryPassword(const QByteArray& password);
    // Stores the hash of newPassword. With a password configured, current must be right first,
    // checked as by tryPassword; the first password is set freely (current is not looked at).
    PasswordOutcome setPassword(const QByteArray& current, const QByteArray& newPassword);

private:
    FailedAttempts attemptsAt(qint64 nowMs) const;
    PasswordOutcome checkHeld(const QByteArray& password);

    WallClock clock_;
};

// The window's check: the typed text against the stored hash, through the lock.
bool verifyExpertPassword(const QString& password);

} // namespace korvane
