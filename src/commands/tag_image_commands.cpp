#include "commands/tag_image_commands.h"

#include "commands/block_transfer.h"
#include "commands/image_transfer.h"
#include "commands/operation_support.h"
#include "safety/tag_knowledge.h"
#include "safety/write_safety.h"
#include "commands/writing.h"
#include "tagdata/conversions.h"

#include <QHash>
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

bool touches(const TagValue& value, const ByteRange& block)
{
    return std::any_of(value.ranges.begin(), value.ranges.end(),
                       [&](const ByteRange& chunk) { return overlaps(chunk, block); });
}

// Writes the values' bytes from the image in blocks of up to 64 bytes, in order, and records
// each value's outcome as the acknowledgement of its last block arrives, also when the
// command is stopped.
class ImageBlockWriter {
public:
    ImageBlockWriter(CommandContext& ctx, const QVector<PlannedValue>& values, const TagImage& image)
        : ctx_(ctx), values_(values), image_(image)
    {
        QVector<ByteRange> ranges;
        for (const PlannedValue& planned : values_)
            ranges += planned.value.ranges;
        for (const ByteRange& range : mergedRanges(ranges))
            blocks_ += blocksOf(range, kChunkBytes);
        for (const ByteRange& block : blocks_)
            for (const PlannedValue& planned : values_)
                blocksLeft_[planned.value.name] += touches(planned.value, block) ? 1 : 0;
    }

    // The blocks the reader acknowledged.
    QVector<ByteRange> run()
    {
        try {
            for (const ByteRange& block : blocks_)
                write(block);
        } catch (const PortError&) {
            recordValues();
            throw;
        } catch (const CommandCancelled&) {
            recordValues();
            throw;
        } catch (const WriteStopped&) {
            recordValues();
            throw;
        }
        recordValues();
        QVector<ByteRange> written;
        for (const auto& [block, outcome] : tried_)
            if (outcome == ValueOutcome::Written)
                written.append(block);
        return written;
    }

private:
    void write(const ByteRange& block)
    {
        checkpoint(ctx_);
        ctx_.op.setStatusText(
            spOutcome, QStringLiteral("Restoring bank %1, bytes %2 to %3").arg(block.bank).arg(block.offset).arg(block.end() - 1));
        // Each value's intent is in the audit trail before its first block goes out.
        bool intended = true;
        QStringList names;
        for (const PlannedValue& planned : values_) {
            if (!touches(planned.value, block))
                continue;
            names.append(planned.value.name);
            if (ctx_.beforeValueFrames)
                intended = ctx_.beforeValueFrames(planned.value.name) && intended;
        }
        if (!intended)
            return;
        // A block in flight when the port fails may have reached the tag; one the write stopped
        // before was never sent.
        tried_.append({block, ValueOutcome::MayBeIncomplete});
        try {
            tried_.last().second = writeImageBlock(ctx_, block, image_.bytesAt(block).value_or(QByteArray()), names);
        } catch (const WriteStopped& stopped) {
            if (!stopped.valueBegun)
                tried_.removeLast();
            throw;
        }
        settleAfter(block);
    }

    // The values whose last block this was get their outcome, and its record, now.
    void settleAfter(const ByteRange& block)
    {
        for (const PlannedValue& planned : values_) {
            if (!touches(planned.value, block) || --blocksLeft_[planned.value.name] > 0)
                continue;
            if (const std::optional<ValueOutcome> outcome = outcomeFromBlocks(planned.value, tried_)) {
                ctx_.result.record(planned.value.name, *outcome);
                ctx_.valuesTaken.append({planned.value.name, -1, -1, ctx_.link.proofEpoch()});
                if (ctx_.afterValueFrames)
                    ctx_.afterValueFrames(planned.value.name);
            }
        }
    }

    void recordValues()
    {
        for (const PlannedValue& planned : values_)
            if (const std::optional<ValueOutcome> outcome = outcomeFromBlocks(planned.value, tried_))
                ctx_.result.record(planned.value.name, *outcome);
    }

    CommandContext& ctx_;
    const QVector<PlannedValue>& values_;
    const TagImage& image_;
    // The blocks of the values' bytes, in the order they are written.
    QVector<ByteRange> blocks_;
    QVector<BlockOutcome> tried_;
    // How many blocks of each value are still to go.
    QHash<QString, int> blocksLeft_;
};

QVector<ByteRange> writeValues(CommandContext& ctx, const QVector<PlannedValue>& values, const TagImage& image)
{
    return ImageBlockWriter(ctx, values, image).run();
}

// Every block written is read back; the values of a block that differs are named as
// differing, those of a block that could not be read as not verified.
void verifyBlocks(CommandContext& ctx, const QVector<ByteRange>& written, const QVector<PlannedValue>& values,
                  const TagImage& image, TagImage& readBack)
{
    CommandResult& result = ctx.result;
    for (const ByteRange& block : written) {
        checkpoint(ctx);
        const std::optional<QString> hex = readBlockHex(ctx.link, ctx.op, block.area, block.bank, block.offset, block.length);
        if (hex)
            readBack.put(block, QByteArray::fromHex(hex->toLatin1()));
        if (hex && QByteArray::fromHex(hex->toLatin1()) == image.bytesAt(block))
            continue;
        result.blocksNotReadBack += hex ? 0 : 1;
        QStringList& names = hex ? result.differing : result.notVerified;
        for (const PlannedValue& planned : values)
            for (const ByteRange& chunk : planned.value.ranges)
                if (overlaps(chunk, block) && !names.contains(planned.value.name))
                    names.append(planned.value.name);
    }
    // A value with one block that differs differs, whatever its other blocks.
    for (const QString& name : result.differing)
        result.notVerified.removeAll(name);
    for (const QString& name : result.differing)
        ctx.op.appendConsole(QStringLiteral("VERIFY: %1 differs on the tag").arg(name));
    if (result.blocksNotReadBack > 0)
        ctx.op.appendConsole(QStringLiteral("VERIFY INCOMPLETE: %1 blocks could not be read back (%2)")
                                 .arg(result.blocksNotReadBack)
                                 .arg(result.notVerified.join(QStringLiteral(", "))));
    result.verified = true;
}

// The dashboard of the restored tag shows what the tag holds now, as read back; a value
// written that could not be read back is marked as unknown rather than left showing what the
// tag held before.
void showRestoredValues(CommandContext& ctx, const QVector<PlannedValue>& values, const TagImage& readBack)
{
    if (ctx.result.tagUid.isEmpty() || ctx.dashboard.tagKnowledge.uid != ctx.result.tagUid)
        return;
    for (const PlannedValue& planned : values) {
        const TagValue& value = planned.value;
        const std::optional<ValueOutcome> outcome = [&]() -> std::optional<ValueOutcome> {
            for (const ValueReport& report : ctx.result.values)
                if (report.name == value.name)
                    return report.outcome;
            return std::nullopt;
        }();
        if (outcome != ValueOutcome::Written && outcome != ValueOutcome::MayBeIncomplete)
            continue;
        const std::optional<QString> hex = readBack.valueHex(value);
        const std::optional<QString> text = hex ? valueTextOf(value, *hex) : std::nullopt;
        if (!text) {
            setOrigin(ctx, value.section, value.row, ValueOrigin::ReadFailed);
            continue;
        }
        if (value.section == snPartList) {
            const PartEntry entry = decomposePartEntry(*hex);
            setCell(ctx, value.section, value.row, 1, entry.code);
            setCell(ctx, value.section, value.row, 2, entry.quantity);
            setCell(ctx, value.section, value.row, 3, entry.edition);
        } else {
            setCell(ctx, value.section, value.row, 1, *text);
        }
        setOrigin(ctx, value.section, value.row, ValueOrigin::Read);
    }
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
    // Bytes may have come from another request's answer: the image holds none of them.
    if (ctx.result.outcome == CommandOutcome::AnswerUnclaimed)
        image = TagImage{};
    return finishCommand(ctx, QStringLiteral("DONE"), progress);
}

CommandResult restoreTagCommand(CommandContext& ctx, const TagImage& image)
{
    ProgressTracker progress(ctx.op);
    // Every value of the image goes back, also one the tag holds already.
    ctx.onlyChanged = false;
    WriteSafety safety(ctx, QStringLiteral("restore"), image.uid);
    TagImage readBack;
    runBracketed(ctx, [&] {
        progress.set(0);
        QVector<PlannedValue> candidates;
        for (const TagValue& value : allTagValues()) {
            const std::optional<QString> hex = value.isCounter() ? std::nullopt : image.valueHex(value);
            if (hex)
                candidates.append({value, {}, *hex, valueTextOf(value, *hex).value_or(*hex)});
        }
        if (candidates.isEmpty()) {
            ctx.result.refusal = QStringLiteral("The image holds no bytes of any value: nothing to restore.");
            return;
        }
        if (!safety.prepare(candidates))
            return;
        QVector<ByteRange> written;
        safety.sendFrames([&] { written = writeValues(ctx, safety.toSend(), image); });
        safety.verify([&] { verifyBlocks(ctx, written, safety.toSend(), image, readBack); });
        if (image.counterCL || image.counterNS)
            ctx.op.appendConsole(QStringLiteral("COUNTERS NOT RESTORED: a counter can only be reset (the image counts "
                                                "CL %1, NS %2)")
                                     .arg(counterText(image.counterCL), counterText(image.counterNS)));
    });
    // Also after a stop: a value written and not read back is shown as unknown.
    showRestoredValues(ctx, safety.toSend(), readBack);
    safety.finish();
    // A restore stopped before its end names the values it never reached.
    recordUnreached(ctx.result, safety.toSendNames(), ValueOutcome::NotWritten);
    return finishWriteCommand(ctx, progress);
}

} // namespace korvane
