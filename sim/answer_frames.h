#pragma once

#include <QByteArray>

namespace korvane::sim {

// The reader is a device of its own: it computes its check characters itself rather than
// sharing the tool's code, so that a fault on one side shows up against the other.
char readerBcc(const QByteArray& text);

// SOH "FF" STX payload ETX check CR.
QByteArray envelope(const QByteArray& payload);

// 01 46 46 15 14 0D
QByteArray nakAnswer();
// SOH "FF" STX "0000000000" ETX 00 CR
QByteArray invalidCodeAnswer();
// "E201" / "E202" / "E301" / "E302" in the envelope.
QByteArray errorAnswer(const char* code);

// The same answer with a check character that cannot be right.
QByteArray withWrongBcc(const QByteArray& answer);

} // namespace korvane::sim
