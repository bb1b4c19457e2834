#pragma once

#include "cli/cli_operator.h"
#include "cli/command_line.h"
#include "commands/commands.h"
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

    // Opens the port and runs the baud-rate query and switch. Throws CliFailure.
    void connect();
    // Identifies the tag. Throws CliFailure (exit 1) when none answers.
    void identify();
    // The command's exit code, made a failure when the trace file could not be written.
    int exitCode(int commandExitCode) const;

private:
    GlobalOptions options_;
    CliOperator op_;
    SerialPortLink serial_;
    ReaderLink link_;
    Dashboard dashboard_;
    TagIdentity tag_;
    CommandContext context_;
};

} // namespace korvane::cli
