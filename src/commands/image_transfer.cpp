/*
 * Fills a TagImage from the tag and writes one block of it back to the reader. The byte ranges are
 * merged and split into blocks of at most kChunkBytes, and each block is tried up to kAttempts
 * times. checkpoint runs between blocks and between retries, so a cancel or a closed port ends the
 * read. Blocks or counters that still fail are left out of the image.
 */
#include "commands/image_transfer.h"

#include "commands/block_transfer.h"
#include "commands/operation_support.h"

namespace korvane {

namespace {

constexpr int kAttempts = 3;

// Returns the first value that tests true, or else the last attempt's value. With kAttempts 3, two
// failures and then a success give the third result. checkpoint runs only between attempts, never
// after the last one.
template <typename Read> auto tried(CommandContext& ctx, Read read) -> decltype(read())
{
    for (int attempt = 1;; ++attempt) {
        if (auto value = read(); value || attempt == kAttempts)
            return value;
        checkpoint(ctx);
    }
}

} // namespace

void readIntoImage(CommandContext& ctx, const QVector<ByteRange>& ranges, const QVector<ParameterIndex>& counters,
                   TagImage& image)
{
    for (const ByteRange& range : mergedRanges(ranges)) {
        for (const ByteRange& block : blocksOf(range, kChunkBytes)) {
            checkpoint(ctx);
            const std::optional<QString> hex = tried(ctx, [&] {
                return readBlockHex(ctx.link, ctx.op, block.area, block.bank, block.offset, block.length);
            });
            // A block that failed every attempt leaves that part of the image untouched.
            if (hex)
                image.put(block, QByteArray::fromHex(hex->toLatin1()));
        }
    }
    for (const ParameterIndex counter : counters) {
        checkpoint(ctx);
        const std::optional<QString> hex = tried(ctx, [&] { return readParameterBlock(ctx.link, ctx.op, counter); });
        bool ok = false;
        // A missing answer or non-hex text leaves ok false, so the image keeps its earlier counter
        // value.
        const quint32 value = hex ? hex->toUInt(&ok, 16) : 0;
        // Any counter other than piCL is stored as counterNS.
        if (ok)
            (counter == piCL ? image.counterCL : image.counterNS) = value;
    }
}

ValueOutcome writeImageBlock(CommandContext& ctx, const ByteRange& where, const QByteArray& bytes,
                             const QStringList& names)
{
    const QByteArray request = buildWriteFrame(where.area, where.bank, where.offset, bytes);
    const Answer answer = sendWriteFrame(ctx.link, ctx.fieldGuard, names, request, ctx.link.writeWaitMs(kExchangeWaitMs));
    if (answer.ok())
        return ValueOutcome::Written;
    // Panel 3 shows the reader's status for any unacknowledged answer before failedWrite chooses
    // the outcome.
    ctx.op.setStatusText(spOutcome, statusText(answer.status));
    return failedWrite(answer, false);
}

} // namespace korvane
