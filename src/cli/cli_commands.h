#pragma once

#include "cli/argument_list.h"
#include "cli/reader_session.h"

namespace korvane::cli {

// Each command takes the words after its name and returns the exit code; usage, input,
// password and reader failures are thrown as CliFailure.
int runPorts(const GlobalOptions& global, ArgumentList& args);
int runIdentify(const GlobalOptions& global, ArgumentList& args);
int runRead(const GlobalOptions& global, ArgumentList& args);
int runWrite(const GlobalOptions& global, ArgumentList& args);
int runSetExpertPassword(ArgumentList& args);

// Writes text and a line end to standard output.
void printOut(const QString& text);

} // namespace korvane::cli
