#pragma once

#include "cli/cli_operator.h"
#include "cli/command_line.h"
#include "commands/commands.h"
#include "commands/signal_stop.h"
#include "reader/serial_port_link.h"

#include <optional>

namespace korvane::cli {

// A connected reader with an identified tag: what every reader command of the tool starts from.
class ReaderSession {
public:
    explicit ReaderSession(const GlobalOptions& options);
    ~ReaderSession();

    CliOperator& op() { return op_; }
    Dashboard& dashboard() { return dashboard_; }
    const TagIdentity& tag() const { return tag_; }
    CommandContext& context() { return context_; }
    // The reader's port as given, a relative path made absolute.
    const QString& portPath() const { return options_.port; }

    // Opens the port and runs the baud-rate query and switch. Throws CliFailure (exit 7 when
    // the port cannot be opened or fails).
    void connect();
    // Identifies the tag, trying again for up to waitSeconds while none is found (the failed
    // tries' boxes go to the trace only). Throws CliFailure when none answers: exit 5 when the
    // reader did not answer, 6 when it said no tag is in its field.
    void identify(double waitSeconds = 0);
    // The exit code of a command's result: a failure (1) told by its cause (7 the port failed,
    // 5 a request got no answer, 6 the reader said no tag is in its field, in that order); a
    // success made a failure when the trace file could not be written; 128 + signal when a
    // signal stopped it.
    int exitCode(int commandExitCode) const;
    // The exit code of a failure by what the reader did since connect().
    ExitCode failureCause() const;

private:
    GlobalOptions options_;
    CliOperator op_;
    SerialPortLink serial_;
    ReaderLink link_;
    Dashboard dashboard_;
    TagIdentity tag_;
    CommandContext context_;
    // The link's tally when the last identification began: what came before (the baud-rate
    // query unanswered at the wrong rate, a try while waiting for a tag) is not this run's cause.
    AnswerTally since_;
    // SIGINT, SIGTERM and SIGHUP stop the command after its exchange in progress.
    SignalStop signalStop_;
};

// --wait SECONDS of identify and read: 0 when not given; a usage failure for anything but a
// number of seconds from 0 to a day.
double waitSecondsOf(const CommandLine& line);

// The port when --port is not given: KORVANE_PORT, else the port setting; empty when neither is set.
QString defaultPort();

} // namespace korvane::cli
