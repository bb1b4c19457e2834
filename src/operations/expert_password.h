#pragma once

#include <QString>
#include <optional>

namespace korvane {

// The expert-mode password lives in the settings only as a libsodium Argon2id hash string
// (key expertPasswordHash); the password itself is never stored, logged or printed.
bool isExpertPasswordConfigured();
// Stores the hash of password. False when the password is empty or hashing or saving failed.
bool setExpertPassword(const QString& password);
// Exact comparison through the stored hash; false when none is configured.
bool verifyExpertPassword(const QString& password);

// Asks on the controlling terminal with echo off. Nothing when there is no terminal or the
// input ends before a line.
std::optional<QString> promptPasswordOnTerminal(const QString& prompt);
// One line from standard input, without its line end. Nothing at end of input.
std::optional<QString> readPasswordFromStdin();

} // namespace korvane
