#pragma once

#include "commands/block_transfer.h"

#include <QString>
#include <QVector>
#include <optional>

namespace korvane {

// The fewest block reads of at most kChunkBytes that cover every byte of ranges. Per bank, in
// offset order, each block starts at the first byte not yet covered and ends at the last
// needed byte it reaches: bytes no value occupies (Link's gap at 322..385) are not read.
QVector<TagRange> planBlocks(const QVector<TagRange>& ranges);

// The planned blocks of one read command, each read from the tag when a value first needs it,
// so that values are shown row by row as with reads per parameter.
class BlockReader {
public:
    explicit BlockReader(const QVector<TagRange>& needed);

    const QVector<TagRange>& blocks() const { return blocks_; }
    // The blocks that range lies in and that were never read, in offset order.
    QVector<int> unreadBlocks(const TagRange& range) const;
    // One block read of block, again after a failed one; false when it failed (the reason is
    // in status panel 3). Throws PortError.
    bool read(ReaderLink& link, int block);
    // The hex digits of range; nothing when a block it lies in is unread or its last read failed.
    std::optional<QString> hexOf(const TagRange& range) const;

private:
    QVector<int> blocksOf(const TagRange& range) const;

    QVector<TagRange> blocks_;
    QVector<bool> tried_;
    QVector<std::optional<QString>> hex_;
};

} // namespace korvane
