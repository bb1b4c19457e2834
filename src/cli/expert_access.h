#pragma once

#include "cli/command_line.h"

namespace korvane::cli {

// --expert and --password-stdin of the read and write commands.
struct ExpertOptions {
    bool expert = false;
    bool passwordStdin = false;

    static ExpertOptions of(const CommandLine& line);
};

// Asks for the password (terminal, or one line of standard input) and checks it against the
// stored hash, after sleeping out the wait that follows repeated wrong passwords. Throws
// CliFailure with exit 4 when it is missing, refused, wrong or none is configured, 1 when the
// settings cannot be read or written.
void unlockExpertMode(const ExpertOptions& options);

} // namespace korvane::cli
