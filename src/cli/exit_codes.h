#pragma once

#include <QString>

namespace korvane::cli {

enum ExitCode : int {
    exitOk = 0,
    exitReaderError = 1,
    exitUsage = 2,
    exitInvalidInput = 3,
    exitPassword = 4,
};

// A failure that ends the run with its exit code and a message for stderr.
struct CliFailure {
    ExitCode code;
    QString message;
};

} // namespace korvane::cli
