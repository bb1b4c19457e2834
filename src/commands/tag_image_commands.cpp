#include "commands/tag_image_commands.h"

#include "commands/block_transfer.h"
#include "commands/image_transfer.h"
#include "commands/operation_support.h"
#include "safety/tag_knowledge.h"
#include "safety/write_safety.h"
#include "commands/writing.h"

#include <algorithm>

namespace korvane {

namespace {

bool overlaps(const ByteRange& a, const ByteRange& b)
{
    return a.area == b.area && a.bank == b.bank && a.offset < b.end() && b.offset < a.end();
}

int overlapLength(const ByteRange& a, const ByteRange& b)
{
    return overlaps(a, b) ? int(std::min(a.end(), b.end()) - std::max(a.offset, b.offset)) : 0;
}

using BlockOutcome = std::pair<ByteRange, ValueOutcome>;

// A value from the blocks tried: Written when blocks acknowledged as written cover all of its
// bytes, NotWritten when the reader refused every block of it, MayBeIncomplete otherwise;
// nothing when no block of it was tried.
std::optional<ValueOutcome> outcomeFromBlocks(const TagValue& value, const QVector<BlockOutcome>& blocks)
{
    int bytes = 0;
    int writtenBytes = 0;
    int tried = 0;
    int refused = 0;
    for (const ByteRange& chunk : value.ranges) {
        bytes += chunk.length;
        for (const auto& [block, outcome] : blocks) {
            const int common = overlapLength(block, chunk);
            if (common == 0)
                continue;
            ++tried;
            refused += outcome == ValueOutcome::NotWritten;
            writtenBytes += outcome == ValueOutcome::Written ? common : 0;
        }
    }
    if (tried == 0)
        return std::nullopt;
    if (writtenBytes == bytes)
        return ValueOutcome::Written;
    return refused == tried ? ValueOutcome::NotWritten : ValueOutcome::MayBeIncomplete;
}

// Writes the values' bytes from the image in blocks of up to 64 bytes and records each value's
// outcome, also when the command is stopped. Returns the blocks the reader acknowledged.
QVector<ByteRange> writeValues(CommandContext& ctx, const QVector<PlannedValue>& values, const TagImage& image)
{
    QVector<ByteRange> ranges;
    for (const PlannedValue& planned : values)
        ranges += planned.value.ranges;
    QVector<BlockOutcome> blocks;
    const auto recordValues = [&] {
        for (const PlannedValue& planned : values)
            if (const std::optional<ValueOutcome> outcome = outcomeFromBlocks(planned.value, blocks))
                ctx.result.record(planned.value.name, *outcome);
    };
    try {
        for (const ByteRange& range : mergedRanges(ranges))
            for (const ByteRange& block : blocksOf(range, kChunkBytes)) {
                checkpoint(ctx);
                ctx.op.setStatusText(spOutcome,
                                     QStringLiteral("Restoring bank %1, bytes %2 to %3").arg(block.bank).arg(block.offset).arg(block.end() - 1));
                // A block in flight when the port fails may have reached the tag.
                blocks.append({block, ValueOutcome::MayBeIncomplete});
                blocks.last().second = writeImageBlock(ctx.link, block, image.bytesAt(block).value_or(QByteArray()));
            }
    } catch (const PortError&) {
        recordValues();
        throw;
    } catch (const CommandCancelled&) {
        recordValues();
        throw;
    }
    recordValues();
    QVector<ByteRange> written;
    for (const auto& [block, outcome] : blocks)
        if (outcome == ValueOutcome::Written)
            written.append(block);
    return written;
}

// Every block written is read back; the values of a block that differs, or cannot be read, are named.
void verifyBlocks(CommandContext& ctx, const QVector<ByteRange>& written, const QVector<PlannedValue>& values,
                  const TagImage& image)
{
    for (const ByteRange& block : written) {
        checkpoint(ctx);
        const std::optional<QString> hex = readBlockHex(ctx.link, block.area, block.bank, block.offset, block.length);
        if (hex && QByteArray::fromHex(hex->toLatin1()) == image.bytesAt(block))
            continue;
        for (const PlannedValue& planned : values)
            for (const ByteRange& chunk : planned.value.ranges)
                if (overlaps(chunk, block) && !ctx.result.differing.contains(planned.value.name))
                    ctx.result.differing.append(planned.value.name);
    }
    for (const QString& name : ctx.result.differing)
        ctx.op.appendConsole(QStringLiteral("VERIFY: %1 differs on the tag").arg(name));
    ctx.result.verified = true;
}

QString counterText(const std::optional<quint32>& counter)
{
    return counter ? QString::number(*counter) : QStringLiteral("?");
}

} // namespace

CommandResult dumpTagCommand(CommandContext& ctx, TagImage& image)
{
    ProgressTracker progress(ctx.op);
    image = TagImage{};
    runBracketed(ctx, [&] {
        progress.set(0);
        const std::optional<PresenceData> present = presentTag(ctx.link);
        if (!present) {
            ctx.result.refusal = QStringLiteral("No tag answered in the reader's field: nothing was read.");
            return;
        }
        image.uid = present->tagUId;
        image.type = present->tagType;
        image.taken = QDateTime::currentDateTimeUtc();
        readIntoImage(ctx, toolRanges(), {piCL, piNS}, image);
        for (const TagValue& value : allTagValues())
            ctx.result.record(value.name, image.valueHex(value) ? ValueOutcome::Read : ValueOutcome::ReadFailed);
    });
    return finishCommand(ctx, QStringLiteral("DONE"), progress);
}

CommandResult restoreTagCommand(CommandContext& ctx, const TagImage& image)
{
    ProgressTracker progress(ctx.op);
    // Every value of the image goes back, also one the tag holds already.
    ctx.onlyChanged = false;
    WriteSafety safety(ctx, QStringLiteral("restore"), image.uid);
    runBracketed(ctx, [&] {
        progress.set(0);
        QVector<PlannedValue> candidates;
        for (const TagValue& value : allTagValues()) {
            const std::optional<QString> hex = value.isCounter() ? std::nullopt : image.valueHex(value);
            if (hex)
                candidates.append({value, {}, *hex, valueTextOf(value, *hex).value_or(*hex)});
        }
        if (!safety.prepare(candidates))
            return;
        const QVector<ByteRange> written = writeValues(ctx, safety.toSend(), image);
        verifyBlocks(ctx, written, safety.toSend(), image);
        if (image.counterCL || image.counterNS)
            ctx.op.appendConsole(QStringLiteral("COUNTERS NOT RESTORED: a counter can only be reset (the image counts "
                                                "CL %1, NS %2)")
                                     .arg(counterText(image.counterCL), counterText(image.counterNS)));
    });
    safety.finish();
    return finishWriteCommand(ctx, progress);
}

} // namespace korvane
