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
// Lists every invalid or missing field of a dashboard file; 0 when there is none, else 3.
int runCheck(ArgumentList& args);

// "main", "mass", "geometry", "parts" -> the section number; a usage failure otherwise.
int sectionOfName(const QString& name);

// Writes text and a line end to standard output.
void printOut(const QString& text);

} // namespace korvane::cli
