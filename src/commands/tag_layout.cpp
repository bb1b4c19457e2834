/*
 * Maps dashboard rows to the tag bytes that hold their values and plans how those bytes move.
 * parameterRanges cuts one parameter into chunk-sized ranges, and tagValueOf uses it for a data
 * row or a part-list entry. allTagValues walks every section through tagValueOf, toolRanges joins
 * all their ranges with mergedRanges, and blocksOf cuts a range into per-request blocks.
 */
#include "commands/tag_layout.h"

#include "commands/block_transfer.h"

#include <algorithm>
#include <tuple>

namespace korvane {

namespace {

QVector<ByteRange> parameterRanges(ParameterIndex index, int startOffset)
{
    const ParameterDef& def = parameterDef(index);
    QVector<ByteRange> ranges;
    if (def.kind == pkCounter)
        return ranges;
    // Each chunk takes kChunkBytes until the last one, which takes the remainder.
    for (int chunk = 0, remaining = def.length; remaining > 0; ++chunk, remaining -= kChunkBytes)
        ranges.append({std::uint32_t(def.area), std::uint32_t(def.bank), std::uint32_t(chunkOffset(startOffset, chunk)),
                       std::min(remaining, kChunkBytes)});
    return ranges;
}

} // namespace

std::optional<TagValue> tagValueOf(int section, int row)
{
    if (section == snPartList) {
        if (row < 1 || row > kPartListEntries)
            return std::nullopt;
        // Entry 3, for example, starts two entry lengths past D's own offset.
        const int offset = parameterDef(piD).offset + (row - 1) * kPartEntryLength;
        return TagValue{QStringLiteral("D%1").arg(row), section, row, piD, parameterRanges(piD, offset)};
    }
    if (section < snMainData || section > snGeomProperties)
        return std::nullopt;
    const QVector<ParameterIndex> members = sectionMembers(section);
    if (row < 1 || row > members.size())
        return std::nullopt;
    const ParameterIndex index = members[row - 1];
    const ParameterDef& def = parameterDef(index);
    return TagValue{QString::fromLatin1(def.code), section, row, index, parameterRanges(index, def.offset)};
}

QVector<TagValue> allTagValues()
{
    QVector<TagValue> values;
    for (int section = 0; section < kSectionCount; ++section)
        for (int row = 1;; ++row) {
            const std::optional<TagValue> value = tagValueOf(section, row);
            if (!value)
                break;
            values.append(*value);
        }
    return values;
}

QVector<ByteRange> mergedRanges(QVector<ByteRange> ranges)
{
    // Sorting puts joinable ranges next to each other, so each range only needs comparing with the
    // last merged one.
    std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) {
        return std::tie(a.area, a.bank, a.offset) < std::tie(b.area, b.bank, b.offset);
    });
    QVector<ByteRange> merged;
    for (const ByteRange& range : ranges) {
        if (range.length <= 0)
            continue;
        ByteRange* last = merged.isEmpty() ? nullptr : &merged.last();
        // Offset 10 after {offset 0, length 10} touches and gives length 15 for a 5-byte range,
        // while {offset 4, length 3} inside it keeps length 10.
        if (last && last->area == range.area && last->bank == range.bank && range.offset <= last->end())
            last->length = int(std::max(last->end(), range.end()) - last->offset);
        else
            merged.append(range);
    }
    return merged;
}

QVector<ByteRange> toolRanges()
{
    QVector<ByteRange> ranges;
    for (const TagValue& value : allTagValues())
        ranges += value.ranges;
    return mergedRanges(ranges);
}

QVector<ByteRange> blocksOf(const ByteRange& range, int maxBytes)
{
    QVector<ByteRange> blocks;
    // With length 150 and maxBytes 64, the blocks are 64, 64 and 22 bytes. maxBytes must be above
    // zero for the loop to advance.
    for (int done = 0; done < range.length; done += maxBytes)
        blocks.append({range.area, range.bank, range.offset + std::uint32_t(done), std::min(maxBytes, range.length - done)});
    return blocks;
}

} // namespace korvane
