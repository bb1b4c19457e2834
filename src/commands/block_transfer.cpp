/*
 * Sends single reads and writes of tag values over the reader link. Counters use their own read
 * and reset frames; other values are split into ranges of at most kChunkBytes and read or written
 * chunk by chunk. Every write frame goes through sendWriteFrame, which tells an optional
 * FieldGuard before the frame is sent and when the tag is lost. Writes record each chunk, reset
 * counter and the block-write count since the last NS reset in a WriteJournal; failedWrite decides
 * whether a failed value may be partly written.
 */
#include "commands/block_transfer.h"

#include <algorithm>

namespace korvane {

namespace {

bool isCounter(ParameterIndex index)
{
    return parameterDef(index).kind == pkCounter;
}

const QByteArray& counterReadFrame(ParameterIndex index)
{
    // Any counter other than CL gets the NS frame.
    return index == piCL ? frames::counterReadCL : frames::counterReadNS;
}

const QByteArray& counterResetFrame(ParameterIndex index)
{
    return index == piCL ? frames::counterResetCL : frames::counterResetNS;
}

ValueOutcome resetCounter(ReaderLink& link, FieldGuard* guard, ParameterIndex index, WriteJournal& journal)
{
    // A reset waits for the counter reset time, not the exchange time used for chunks.
    const Answer answer = sendWriteFrame(link, guard, {QLatin1String(parameterDef(index).code)}, counterResetFrame(index),
                                         link.writeWaitMs(kCounterResetWaitMs));
    if (!answer.ok())
        return failedWrite(answer, false);
    journal.resetCounters.append(index);
    // Resetting NS also restarts the journal's count of block writes since the NS reset.
    if (index == piNS)
        journal.blockWritesSinceNsReset = 0;
    return ValueOutcome::Written;
}

// A chunk of a value: when the write stops, says whether an earlier chunk of it went out.
Answer sendChunk(ReaderLink& link, FieldGuard* guard, const QString& name, const QByteArray& request, bool earlierChunk)
{
    try {
        return sendWriteFrame(link, guard, {name}, request, link.writeWaitMs(kExchangeWaitMs));
    } catch (WriteStopped& stopped) {
        // The same exception object is rethrown, so the flag set here reaches the caller when a
        // stop hits a later chunk of a value.
        stopped.valueBegun = stopped.valueBegun || earlierChunk;
        throw;
    }
}

} // namespace

ValueOutcome failedWrite(const Answer& answer, bool earlierChunkWritten)
{
    // NotWritten only when no earlier chunk went out, the answer is in step and the tag was still
    // there; any other failure may have left part of the value on the tag.
    return !earlierChunkWritten && answer.inStep && answer.status != rsNoTag ? ValueOutcome::NotWritten
                                                                             : ValueOutcome::MayBeIncomplete;
}

Answer sendWriteFrame(ReaderLink& link, FieldGuard* guard, const QStringList& names, const QByteArray& request,
                      int waitMs)
{
    // The guard is optional; with null, frames are sent without it being told.
    if (guard)
        guard->beforeFrame(names);
    const Answer answer = link.transact(request, {AnswerShape::Acknowledgement}, waitMs);
    if (answer.status == rsNoTag && guard)
        guard->tagLost();
    return answer;
}

QVector<TagRange> parameterRanges(ParameterIndex index)
{
    const ParameterDef& def = parameterDef(index);
    QVector<TagRange> ranges;
    // Counters have no byte ranges: they are read and reset with their own frames.
    if (def.kind == pkCounter)
        return ranges;
    int remaining = def.length;
    // A value of length 2.5 chunks becomes three ranges: two full chunks and one of half a chunk,
    // each placed by chunkOffset.
    for (int chunk = 0; remaining > 0; ++chunk) {
        const int size = std::min(remaining, kChunkBytes);
        ranges.append({std::uint32_t(def.area), std::uint32_t(def.bank), chunkOffset(def.offset, chunk), size});
        remaining -= size;
    }
    return ranges;
}

TagRange partEntryRange(int entry)
{
    const ParameterDef& def = parameterDef(piD);
    // Entries are 1-based: entry 1 starts at D's offset, each later one kPartEntryLength further.
    return {std::uint32_t(def.area), std::uint32_t(def.bank), def.offset + (entry - 1) * kPartEntryLength,
            kPartEntryLength};
}

std::optional<QString> readParameterBlock(ReaderLink& link, Operator& op, ParameterIndex index)
{
    if (isCounter(index)) {
        const Answer answer = link.transact(counterReadFrame(index), {AnswerShape::Counter}, kExchangeWaitMs);
        if (!answer.ok()) {
            // The failure reason goes to the outcome status panel and no value is returned.
            op.setStatusText(spOutcome, statusText(answer.status));
            return std::nullopt;
        }
        return parseCounterHex(answer.frame);
    }
    QString collected;
    for (const TagRange& chunk : parameterRanges(index)) {
        const std::optional<QString> hex = readRangeHex(link, op, chunk);
        // One failed chunk drops the chunks already collected; a value is returned only whole.
        if (!hex)
            return std::nullopt;
        collected += *hex;
    }
    return collected;
}

std::optional<QString> readPartEntryBlock(ReaderLink& link, Operator& op, int entry)
{
    return readRangeHex(link, op, partEntryRange(entry));
}

std::optional<QString> readBlockHex(ReaderLink& link, Operator& op, std::uint32_t area, std::uint32_t bank,
                                    std::uint32_t offset, int size)
{
    // The expected reply carries exactly size bytes of block data.
    const Answer answer = link.transact(buildReadFrame(area, bank, offset, std::uint32_t(size)),
                                        AnswerExpectation::blockData(size), kExchangeWaitMs);
    if (!answer.ok()) {
        op.setStatusText(spOutcome, statusText(answer.status));
        return std::nullopt;
    }
    return parseBlockHex(answer.frame);
}

std::optional<QString> readRangeHex(ReaderLink& link, Operator& op, const TagRange& range)
{
    return readBlockHex(link, op, range.area, range.bank, std::uint32_t(range.offset), range.length);
}

ValueOutcome writeParameterBlock(ReaderLink& link, Operator& op, FieldGuard* guard, ParameterIndex index,
                                 const QByteArray& bytes, int startOffset, WriteJournal& journal, const QString& name)
{
    if (isCounter(index))
        return resetCounter(link, guard, index, journal);
    const ParameterDef& def = parameterDef(index);
    // Chunk offsets start from startOffset rather than the parameter's own offset.
    bool chunkWritten = false;
    for (int chunk = 0; chunk * kChunkBytes < bytes.size(); ++chunk) {
        const QByteArray data = bytes.mid(chunk * kChunkBytes, kChunkBytes);
        const std::uint32_t offset = std::uint32_t(chunkOffset(startOffset, chunk));
        // The chunk is journaled before it is sent, so the journal holds it even if the send fails
        // or throws.
        journal.chunks.append({name, std::uint32_t(def.area), std::uint32_t(def.bank), offset,
                               QString::fromLatin1(data.toHex().toUpper())});
        const Answer answer = sendChunk(link, guard, name,
                                        buildWriteFrame(std::uint32_t(def.area), std::uint32_t(def.bank), offset, data),
                                        chunkWritten);
        if (!answer.ok()) {
            op.setStatusText(spOutcome, statusText(answer.status));
            return failedWrite(answer, chunkWritten);
        }
        // Counted only after the reader acknowledges the chunk.
        ++journal.blockWritesSinceNsReset;
        chunkWritten = true;
    }
    // Empty bytes send no frame and still report Written.
    return ValueOutcome::Written;
}

} // namespace korvane
