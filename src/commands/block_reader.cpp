/*
 * Plans the fewest block reads that cover a set of byte ranges, reads each planned block from the
 * tag only when first needed, and rebuilds any range's hex digits from the stored block replies.
 * planBlocks runs once in the constructor; unreadBlocks tells a caller which blocks to read, and
 * hexOf is valid once those reads succeed.
 */
#include "commands/block_reader.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace korvane {

namespace {

bool overlaps(const TagRange& a, const TagRange& b)
{
    // Two ranges overlap only in the same area and bank, with half-open byte intervals that
    // intersect.
    return a.area == b.area && a.bank == b.bank && a.offset < b.end() && b.offset < a.end();
}

} // namespace

QVector<TagRange> planBlocks(const QVector<TagRange>& ranges)
{
    // The needed byte offsets of each bank, in order.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::set<int>> needed;
    // Keyed by (area, bank), so banks come out in ascending order, each with sorted offsets and
    // duplicate bytes merged.
    for (const TagRange& range : ranges)
        for (int offset = range.offset; offset < range.end(); ++offset)
            needed[{range.area, range.bank}].insert(offset);
    QVector<TagRange> blocks;
    for (const auto& [bank, offsets] : needed) {
        auto next = offsets.begin();
        while (next != offsets.end()) {
            const int start = *next;
            // The first needed offset that no longer fits in a block from start. With a chunk of
            // 16 and needed bytes 0..9 and 20..29, the first block is 0..9 (lower_bound(16) finds
            // 20) and the second 20..29; unneeded bytes inside one chunk are read along with the
            // rest.
            next = offsets.lower_bound(start + kChunkBytes);
            const int last = *std::prev(next);
            blocks.append({bank.first, bank.second, start, last - start + 1});
        }
    }
    return blocks;
}

// One tried flag and one empty reply slot per planned block, in plan order.
BlockReader::BlockReader(const QVector<TagRange>& needed)
    : blocks_(planBlocks(needed)), tried_(blocks_.size(), false), hex_(blocks_.size())
{
}

QVector<int> BlockReader::blocksOf(const TagRange& range) const
{
    QVector<int> found;
    for (int block = 0; block < int(blocks_.size()); ++block)
        if (overlaps(blocks_.at(block), range))
            found.append(block);
    return found;
}

QVector<int> BlockReader::unreadBlocks(const TagRange& range) const
{
    QVector<int> unread = blocksOf(range);
    // A block whose read failed counts as tried, so unreadBlocks does not offer it again; only an
    // explicit read() retries it.
    unread.removeIf([this](int block) { return tried_.at(block); });
    return unread;
}

bool BlockReader::read(ReaderLink& link, int block)
{
    // Marked before the exchange, so a read that throws still counts as tried.
    tried_[block] = true;
    hex_[block] = readRangeHex(link, blocks_.at(block));
    return hex_.at(block).has_value();
}

std::optional<QString> BlockReader::hexOf(const TagRange& range) const
{
    QString hex;
    // covered is the next byte of range still missing; the blocks are walked in plan order.
    int covered = range.offset;
    for (const int block : blocksOf(range)) {
        const TagRange& at = blocks_.at(block);
        // A failed block or a gap before the next block means the range cannot be rebuilt.
        if (!hex_.at(block) || at.offset > covered)
            return std::nullopt;
        const int from = covered - at.offset;
        // Hex has two digits per byte. Example: range 10..17 in a block at 0 of 14 bytes gives
        // from 10 and count min(18, 14) - 10 = 4, so digits 20..27, and covered becomes 14.
        const int count = std::min(range.end(), at.end()) - covered;
        hex += hex_.at(block)->mid(2 * from, 2 * count);
        covered += count;
    }
    // A range that runs past the last planned block is incomplete.
    if (covered != range.end())
        return std::nullopt;
    return hex;
}

} // namespace korvane
