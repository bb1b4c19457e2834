#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace korvane::cli {

enum ExitCode : int {
    exitOk = 0,
    exitReaderError = 1,
    exitUsage = 2,
    exitInvalidInput = 3,
    exitPassword = 4,
};

// A failure that ends the run with its exit code and a message for stderr; each detail (one
// refused field and its reason) gets a line of its own.
struct CliFailure {
    ExitCode code;
    QString message;
    QStringList details = {};
};

// What each exit status means, for the help and the manual page.
struct ExitStatusText {
    int code;
    QString text;
};
const std::vector<ExitStatusText>& exitStatusTexts();

} // namespace korvane::cli
