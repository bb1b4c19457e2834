#pragma once

#include "tagdata/catalogue.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace korvane {

// Tag bytes as hex text -> the text a grid cell shows. Throws ConversionError.
QString decodeParameterHex(ParameterIndex index, const QString& hex);
// A cell text -> exactly `length` bytes of the row, as the tag stores them and a write sends
// them. Throws ConversionError (a counter has no bytes to write: it is only reset).
QByteArray encodeParameterBytes(ParameterIndex index, const QString& text);
// The same bytes as upper-case hex text.
QString encodeParameterText(ParameterIndex index, const QString& text);

QString reverseBytePairs(const QString& hex, int byteCount);
QString hexToPrintableText(const QString& hex, int byteCount);
// How many of the first byteCount bytes hexToPrintableText leaves out (outside 32..126),
// not counting the zero bytes that fill a text up to its length.
int unshownByteCount(const QString& hex, int byteCount);
// How many bytes of a PartEntry's 48 hex digits its three cells do not carry: the code's
// unshown bytes, and bytes 22 and 23 when they are not zero (a written entry has them zero).
int unkeptPartEntryByteCount(const QString& hex);

// Edition text <-> editionNumber (0 = empty, 1..63 = "A".."BK").
QString editionText(int editionNumber);
// 1..63 for "A".."BK", the editions an entry can hold; empty for any other text.
std::optional<int> editionNumberOf(const QString& edition);

struct QuantityEdition {
    unsigned quantity = 0;
    QString edition;
};
// Two characters with the codes of PartEntry bytes 20 and 21. Throws ConversionError
// (quantity outside 0..1023, edition outside "A".."BK").
QString packQuantityEdition(int quantity, const QString& edition);
// From the 48 hex digits of a PartEntry. Throws ConversionError.
QuantityEdition unpackQuantityEdition(const QString& hex);

// A part-list row as its three cells.
struct PartEntry {
    QString code;
    QString quantity; // decimal, empty for 0
    QString edition;
};
// An entry whose three cells are empty is unused: a write stores it as a deleted entry and
// no check applies to it.
bool isUnusedPartEntry(const PartEntry& entry);
// The entry text of a row: code filled to 20 with U+0000, packed quantity/edition, two U+0000;
// 24 U+0000 when code and edition are both empty (a deleted entry). An empty quantity is 0.
// Throws ConversionError (quantity not a decimal integer, empty edition, code over 20, ...).
QString composePartEntry(const PartEntry& entry);
// The three cells of an entry from its 48 hex digits. Throws ConversionError.
PartEntry decomposePartEntry(const QString& hex);

// Numbers with the operator's locale: the format's decimals, no grouping.
// Throws ConversionError when displayFormat is not "%.Nf".
QString formatNumber(double value, const char* displayFormat);
// The stored integer of a number cell: the text in the operator's locale divided by the row's
// scale, nearest with halves to even. Throws ConversionError when it does not parse or does
// not fit the row's bytes (a value that would wrap is refused, never stored truncated).
std::int64_t storedIntegerOf(ParameterIndex index, const QString& text);
// The text of a value that comes from a file, the command line or a values file, as a cell
// holds it: a number of a scaled row with a point or a comma made one with the operator's
// decimal separator, so that a file made under another locale reads the same. Every other
// text unchanged.
QString cellTextFromFile(ParameterIndex index, const QString& text);
// A cell's text for a reader on any machine: a number of a scaled row with a point as its
// decimal separator. Every other text unchanged.
QString cellTextWithPoint(ParameterIndex index, const QString& text);

// The number text of a numeric parameter is stored as it stands, not rounded to the
// parameter's scale. Throws ConversionError as storedIntegerOf.
bool storedWithoutRounding(ParameterIndex index, const QString& text);
// The exact text of stored x scale of a numeric row, with its displayFormat.
QString formatStoredValue(ParameterIndex index, std::int64_t stored);

} // namespace korvane
