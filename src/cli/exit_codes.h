#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <utility>
#include <vector>

namespace korvane::cli {

enum ExitCode : int {
    exitOk = 0,
    exitReaderError = 1,
    exitUsage = 2,
    exitInvalidInput = 3,
    exitPassword = 4,
    exitNoReader = 5,
    exitNoTag = 6,
    exitPort = 7,
};

// A failure that ends the run with its exit code and a message for stderr; each detail (one
// refused field and its reason) gets a line of its own. parameter: the option or value the
// failure is about, when it is about one.
struct CliFailure : std::exception {
    CliFailure(ExitCode code, QString message, QStringList details = {}, QString parameter = {})
        : code(code)
        , message(std::move(message))
        , details(std::move(details))
        , parameter(std::move(parameter))
        , what_(this->message.toUtf8())
    {
    }
    const char* what() const noexcept override { return what_.constData(); }

    ExitCode code;
    QString message;
    QStringList details;
    QString parameter;

private:
    QByteArray what_;
};

// The word --json gives for an exit code: "usage", "no-tag", ... ("interrupted" for a signal's).
QString errorCodeWord(int exitCode);

// What each exit status means, for the help and the manual page.
struct ExitStatusText {
    QString codes;
    QString text;
};
const std::vector<ExitStatusText>& exitStatusTexts();

} // namespace korvane::cli
