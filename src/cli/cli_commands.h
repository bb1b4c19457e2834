#pragma once

#include "cli/command_line.h"
#include "cli/reader_session.h"
#include "cli/terminal_output.h"

namespace korvane::cli {

// Each command takes its parsed command line and returns the exit code; usage, input,
// password and reader failures are thrown as CliFailure.
int runPorts(const CommandLine& line);
int runIdentify(const CommandLine& line);
int runRead(const CommandLine& line);
int runWrite(const CommandLine& line);
int runSetExpertPassword(const CommandLine& line);
// The production station: tag after tag from a template, with serial numbers or a values file.
int runStation(const CommandLine& line);
// The tag image: dump --output FILE.json, restore --input FILE.json [--any-tag].
int runDump(const CommandLine& line);
int runRestore(const CommandLine& line);
// The audit trail: history [--uid UID] [--json].
int runHistory(const CommandLine& line);
// Lists every invalid or missing field of a dashboard file; 0 when there is none, else 3.
int runCheck(const CommandLine& line);

// "main", "mass", "geometry", "parts" -> the section number; a usage failure otherwise.
int sectionOfName(const QString& name);
// The section's name for --section ("parts").
QString sectionName(int section);

} // namespace korvane::cli
