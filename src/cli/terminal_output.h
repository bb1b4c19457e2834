#pragma once

#include <QString>
#include <QStringList>

namespace korvane::cli {

// text with every control character (below 0x20, 0x7F, 0x80 to 0x9F) written as "\x01": texts
// from a tag, a file or the command line never reach a terminal or the trace file raw.
QString escapeControlChars(const QString& text);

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
