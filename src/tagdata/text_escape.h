#pragma once

#include <QString>

namespace korvane {

// text with every control character (below 0x20, 0x7F, 0x80 to 0x9F) written as "\x01": texts
// from a tag, a file or the command line never reach a terminal, a trace or a file raw.
QString escapeControlChars(const QString& text);

// text with every control character written as its ASCII name in angle brackets ("<SOH>",
// "<STX>", "<CR>", "<DEL>"; "<80>" for one of 0x80 to 0x9F), readable in any font.
QString controlCharTokens(const QString& text);

} // namespace korvane
