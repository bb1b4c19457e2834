#pragma once

#include "cli/command_line.h"

namespace korvane::cli {

// The help texts, built from the command table; no line is longer than 80 columns.
QString generalHelp();
QString commandHelp(const CommandSpec& command);

// text, its words wrapped within width columns: the first line after prefix, the others after
// indent blanks. Paragraphs (separated by an empty line) stay apart.
QString wrapText(const QString& prefix, const QString& text, int indent, int width = 80);

// The help on standard output, as it is (help texts hold no control character).
void printHelp(const QString& text);

} // namespace korvane::cli
