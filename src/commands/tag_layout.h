#pragma once

#include "tagdata/catalogue.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

namespace korvane {

// Bytes of one bank of the tag.
struct ByteRange {
    std::uint32_t area = 1;
    std::uint32_t bank = 1;
    std::uint32_t offset = 0;
    int length = 0;

    std::uint32_t end() const { return offset + std::uint32_t(length); }
    bool operator==(const ByteRange&) const = default;
};

// One value of the dashboard (a parameter's row or a part-list entry) and where the tool
// keeps its bytes on the tag, chunk by chunk as reads and writes move them. A counter has no
// bytes: the tag keeps it itself.
struct TagValue {
    QString name; // parameter code or "Dn"
    int section = snMainData;
    int row = 1;
    ParameterIndex index = piN; // piD for a part-list entry
    QVector<ByteRange> ranges;

    bool isCounter() const { return ranges.isEmpty(); }
};

// The value of a dashboard row; nothing for a row that holds none.
std::optional<TagValue> tagValueOf(int section, int row);
// Every value, section by section in grid order, the part list last.
QVector<TagValue> allTagValues();

// The ranges sorted by area, bank and offset, with touching or overlapping ones joined.
QVector<ByteRange> mergedRanges(QVector<ByteRange> ranges);
// Every range the tool reads, joined: the bytes of every value.
QVector<ByteRange> toolRanges();
// A range cut into blocks of at most maxBytes, as one request may move them.
QVector<ByteRange> blocksOf(const ByteRange& range, int maxBytes);

} // namespace korvane
