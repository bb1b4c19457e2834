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

// A progress line on stderr while a command runs ("korvane-rfid-cli: 45% Writing N = ..."),
// redrawn in place, only when stderr is a terminal; every other line clears it first.
void showProgress(int percent, const QString& step);
void clearProgress();

// The first error line of the run (without "korvane-rfid-cli: error: "); empty before one.
QString firstErrorText();
// The value a failure of the run is about, when it is about one (a single value not read).
void noteFailedParameter(const QString& name);
QString failedParameter();

// With --json a failed run ends with one JSON object on stderr:
// {"error": {"code": WORD, "message": TEXT, "parameter": NAME or null}}, and "details" (one
// refused field each) when there are any.
void printJsonError(int exitCode, const QString& message, const QString& parameter, const QStringList& details);

} // namespace korvane::cli
