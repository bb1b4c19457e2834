#pragma once

#include "cli/argument_list.h"
#include "cli/reader_session.h"
#include "cli/terminal_output.h"

namespace korvane::cli {

// Each command takes the words after its name and returns the exit code; usage, input,
// password and reader failures are thrown as CliFailure.
int runPorts(const GlobalOptions& global, ArgumentList& args);
int runIdentify(const GlobalOptions& global, ArgumentList& args);
int runRead(const GlobalOptions& global, ArgumentList& args);
int runWrite(const GlobalOptions& global, ArgumentList& args);
int runSetExpertPassword(ArgumentList& args);
// The production station: tag after tag from a template, with serial numbers or a values file.
int runStation(const GlobalOptions& global, ArgumentList& args);
// The tag image: dump --output FILE.json, restore --input FILE.json [--any-tag].
int runDump(const GlobalOptions& global, ArgumentList& args);
int runRestore(const GlobalOptions& global, ArgumentList& args);
// The audit trail: history [--central] [--uid UID] [--station ID] [--parameter CODE]
// [--since TIME] [--until TIME] [--json].
int runHistory(const GlobalOptions& global, ArgumentList& args);
// Lists every invalid or missing field of a dashboard file; 0 when there is none, else 3.
int runCheck(ArgumentList& args);

// "main", "mass", "geometry", "parts" -> the section number; a usage failure otherwise.
int sectionOfName(const QString& name);
// The section's name for --section ("parts") and its caption ("PART LIST").
QString sectionName(int section);
QString sectionCaption(int section);

} // namespace korvane::cli
