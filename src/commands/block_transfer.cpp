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
    return index == piCL ? frames::counterReadCL : frames::counterReadNS;
}

const QByteArray& counterResetFrame(ParameterIndex index)
{
    return index == piCL ? frames::counterResetCL : frames::counterResetNS;
}

// After a failed frame: a first frame the reader refused with an answer of its own stored
// nothing; silence or a spoiled answer leaves the frame's fate unknown.
ValueOutcome failedWrite(const Answer& answer, bool earlierChunkWritten)
{
    return !earlierChunkWritten && answer.inStep ? ValueOutcome::NotWritten : ValueOutcome::MayBeIncomplete;
}

ValueOutcome resetCounter(ReaderLink& link, ParameterIndex index, WriteJournal& journal)
{
    const Answer answer = link.transact(counterResetFrame(index), {AnswerShape::Acknowledgement},
                                        link.writeWaitMs(kCounterResetWaitMs));
    if (!answer.ok())
        return failedWrite(answer, false);
    journal.resetCounters.append(index);
    if (index == piNS)
        journal.blockWritesSinceNsReset = 0;
    return ValueOutcome::Written;
}

} // namespace

QVector<TagRange> parameterRanges(ParameterIndex index)
{
    const ParameterDef& def = parameterDef(index);
    QVector<TagRange> ranges;
    if (def.kind == pkCounter)
        return ranges;
    int remaining = def.length;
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
    return {std::uint32_t(def.area), std::uint32_t(def.bank), def.offset + (entry - 1) * kPartEntryLength,
            kPartEntryLength};
}

std::optional<QString> readParameterBlock(ReaderLink& link, Operator& op, ParameterIndex index)
{
    if (isCounter(index)) {
        const Answer answer = link.transact(counterReadFrame(index), {AnswerShape::Counter}, kExchangeWaitMs);
        if (!answer.ok()) {
            op.setStatusText(spOutcome, statusText(answer.status));
            return std::nullopt;
        }
        return parseCounterHex(answer.frame);
    }
    QString collected;
    for (const TagRange& chunk : parameterRanges(index)) {
        const std::optional<QString> hex = readRangeHex(link, op, chunk);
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

ValueOutcome writeParameterBlock(ReaderLink& link, Operator& op, ParameterIndex index, const QByteArray& bytes,
                                 int startOffset, WriteJournal& journal, const QString& name)
{
    if (isCounter(index))
        return resetCounter(link, index, journal);
    const ParameterDef& def = parameterDef(index);
    bool chunkWritten = false;
    for (int chunk = 0; chunk * kChunkBytes < bytes.size(); ++chunk) {
        const QByteArray data = bytes.mid(chunk * kChunkBytes, kChunkBytes);
        const std::uint32_t offset = std::uint32_t(chunkOffset(startOffset, chunk));
        journal.chunks.append({name, std::uint32_t(def.area), std::uint32_t(def.bank), offset,
                               QString::fromLatin1(data.toHex().toUpper())});
        const Answer answer = link.transact(buildWriteFrame(std::uint32_t(def.area), std::uint32_t(def.bank), offset, data),
                                            {AnswerShape::Acknowledgement}, link.writeWaitMs(kExchangeWaitMs));
        if (!answer.ok()) {
            op.setStatusText(spOutcome, statusText(answer.status));
            return failedWrite(answer, chunkWritten);
        }
        ++journal.blockWritesSinceNsReset;
        chunkWritten = true;
    }
    return ValueOutcome::Written;
}

} // namespace korvane
