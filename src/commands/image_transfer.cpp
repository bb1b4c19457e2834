#include "commands/image_transfer.h"

#include "commands/block_transfer.h"
#include "commands/operation_support.h"

namespace korvane {

namespace {

constexpr int kAttempts = 3;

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
                return readBlockHex(ctx.link, block.area, block.bank, block.offset, block.length);
            });
            if (hex)
                image.put(block, QByteArray::fromHex(hex->toLatin1()));
        }
    }
    for (const ParameterIndex counter : counters) {
        checkpoint(ctx);
        const std::optional<QString> hex = tried(ctx, [&] { return readParameterBlock(ctx.link, counter); });
        bool ok = false;
        const quint32 value = hex ? hex->toUInt(&ok, 16) : 0;
        if (ok)
            (counter == piCL ? image.counterCL : image.counterNS) = value;
    }
}

ValueOutcome writeImageBlock(ReaderLink& link, const ByteRange& where, const QByteArray& bytes)
{
    // A text of the bytes' Latin-1 characters: each character's low 8 bits are one byte.
    const QByteArray request = buildWriteFrame(where.area, where.bank, where.offset, std::uint32_t(bytes.size()), pkText,
                                               int(bytes.size()), QString::fromLatin1(bytes));
    const Answer answer = link.transact(request, {AnswerShape::Acknowledgement}, link.writeWaitMs(kExchangeWaitMs));
    if (answer.ok())
        return ValueOutcome::Written;
    link.op().setStatusText(spOutcome, statusText(answer.status));
    return answer.inStep ? ValueOutcome::NotWritten : ValueOutcome::MayBeIncomplete;
}

} // namespace korvane
