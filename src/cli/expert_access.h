#pragma once

#include "cli/argument_list.h"

namespace korvane::cli {

// --expert and --password-stdin of the read and write commands.
struct ExpertOptions {
    bool expert = false;
    bool passwordStdin = false;

    // Takes the option if it is one of these two; false otherwise.
    bool take(ArgumentList& args);
};

// Asks for the password (terminal, or one line of standard input) and checks it against the
// stored hash. Throws CliFailure with exit 4 when it is missing, wrong or none is configured.
void unlockExpertMode(const ExpertOptions& options);

} // namespace korvane::cli
