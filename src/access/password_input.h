#pragma once

#include "access/expert_password.h"

#include <functional>

namespace korvane {

// Where a terminal program takes passwords from: the controlling terminal (echo off), or
// standard input, one password per line (LF or CR LF). A password is the bytes of its line.
enum class PasswordSource { Terminal, Stdin };

// Told how long a terminal program is about to sleep before its try is checked.
using WaitNotice = std::function<void(qint64 waitMs)>;

// Reads the password from source and checks it; while the wait after repeated wrong passwords
// runs, announces it and sleeps it out first (terminal programs may block; the window may not).
PasswordOutcome unlockWithPassword(ExpertLock& lock, PasswordSource source, const WaitNotice& notice);

// set-expert-password of both programs. Input order: with a password configured, the current
// password first, then the new one; without, only the new one. On the terminal the new one is
// asked twice; from standard input each is one line. A wrong current password waits as an unlock.
struct PasswordChange {
    PasswordOutcome outcome = PasswordOutcome::Accepted;
    bool aboutCurrent = false; // the outcome concerns the current password, not the new one
    QString message;           // empty when accepted; else what went wrong and that nothing was stored
};
PasswordChange changeExpertPassword(ExpertLock& lock, PasswordSource source, const WaitNotice& notice);

} // namespace korvane
