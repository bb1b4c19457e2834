#pragma once

#include "tagdata/text_escape.h"

#include <QString>
#include <QStringList>

namespace korvane::cli {

// One line on standard output, escaped.
void printOut(const QString& line);
// One line on standard output: the fields, each escaped, separated by tabs.
void printFields(const QStringList& fields);

// One line on stderr, "korvane-rfid-cli: WORD: TEXT", with the CR LF of a box text turned
// into blanks and everything else escaped.
void printDiagnostic(const char* word, const QString& text);
void printError(const QString& text);
void printWarning(const QString& text);

} // namespace korvane::cli
