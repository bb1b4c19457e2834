#include "commands/block_transfer.h"

#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <QLoggingCategory>
#include <algorithm>

namespace korvane {

Q_LOGGING_CATEGORY(lcTransfer, "korvane.transfer")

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

// The data of one chunk: its characters of a text, the stored integer of a number (as
// decimal text), date-version digits unchanged.
QString chunkData(ParameterIndex index, const ParameterDef& def, const QString& dataText, int chunk, int size)
{
    switch (def.kind) {
    case pkText:
        return dataText.mid(chunk * kChunkBytes, size);
    case pkUnsigned:
    case pkScaled:
        return QString::number(storedIntegerOf(index, dataText));
    default:
        return dataText;
    }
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

// The write frame of chunk k of a parameter written from startOffset. Throws ConversionError.
QByteArray chunkWriteFrame(ParameterIndex index, const QString& dataText, int startOffset, int chunk, int size)
{
    const ParameterDef& def = parameterDef(index);
    return buildWriteFrame(std::uint32_t(def.area), std::uint32_t(def.bank), std::uint32_t(chunkOffset(startOffset, chunk)),
                           std::uint32_t(size), def.kind, def.length, chunkData(index, def, dataText, chunk, size));
}

// The data field of a write frame: after the 24 characters of envelope and address, before
// ETX, check and CR.
QString writeFrameData(const QByteArray& request)
{
    return QString::fromLatin1(request.mid(24, request.size() - 27));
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

std::optional<QString> readParameterBlock(ReaderLink& link, ParameterIndex index)
{
    if (isCounter(index)) {
        const Answer answer = link.transact(counterReadFrame(index), {AnswerShape::Counter}, kExchangeWaitMs);
        if (!answer.ok()) {
            link.op().setStatusText(spOutcome, statusText(answer.status));
            return std::nullopt;
        }
        return parseCounterHex(answer.frame);
    }
    QString collected;
    for (const TagRange& chunk : parameterRanges(index)) {
        const std::optional<QString> hex = readRangeHex(link, chunk);
        if (!hex)
            return std::nullopt;
        collected += *hex;
    }
    return collected;
}

std::optional<QString> readPartEntryBlock(ReaderLink& link, int entry)
{
    return readRangeHex(link, partEntryRange(entry));
}

std::optional<QString> readBlockHex(ReaderLink& link, std::uint32_t area, std::uint32_t bank, std::uint32_t offset,
                                    int size)
{
    const Answer answer = link.transact(buildReadFrame(area, bank, offset, std::uint32_t(size)),
                                        AnswerExpectation::blockData(size), kExchangeWaitMs);
    if (!answer.ok()) {
        link.op().setStatusText(spOutcome, statusText(answer.status));
        return std::nullopt;
    }
    return parseBlockHex(answer.frame);
}

std::optional<QString> readRangeHex(ReaderLink& link, const TagRange& range)
{
    return readBlockHex(link, range.area, range.bank, std::uint32_t(range.offset), range.length);
}

QString writeDataHex(ParameterIndex index, const QString& dataText)
{
    QString hex;
    if (isCounter(index))
        return hex;
    int remaining = parameterDef(index).length;
    for (int chunk = 0; remaining > 0; ++chunk, remaining -= kChunkBytes)
        hex += writeFrameData(chunkWriteFrame(index, dataText, parameterDef(index).offset, chunk,
                                              std::min(remaining, kChunkBytes)));
    return hex;
}

ValueOutcome writeParameterBlock(ReaderLink& link, ParameterIndex index, const QString& dataText, int startOffset,
                                 WriteJournal& journal, const QString& name)
{
    if (isCounter(index))
        return resetCounter(link, index, journal);
    const ParameterDef& def = parameterDef(index);
    bool chunkWritten = false;
    try {
        int remaining = def.length;
        for (int chunk = 0; remaining > 0; ++chunk) {
            const int size = std::min(remaining, kChunkBytes);
            const QByteArray request = chunkWriteFrame(index, dataText, startOffset, chunk, size);
            journal.chunks.append({name, std::uint32_t(def.area), std::uint32_t(def.bank),
                                   std::uint32_t(chunkOffset(startOffset, chunk)), writeFrameData(request)});
            const Answer answer = link.transact(request, {AnswerShape::Acknowledgement},
                                                link.writeWaitMs(kExchangeWaitMs));
            if (!answer.ok()) {
                link.op().setStatusText(spOutcome, statusText(answer.status));
                return failedWrite(answer, chunkWritten);
            }
            ++journal.blockWritesSinceNsReset;
            chunkWritten = true;
            remaining -= size;
        }
    } catch (const ConversionError& error) {
        qCInfo(lcTransfer) << "writing" << name << "failed:" << error.text();
        link.op().appendConsole(QStringLiteral("Error writing parameter %1").arg(QLatin1String(def.code)));
        return chunkWritten ? ValueOutcome::MayBeIncomplete : ValueOutcome::NotWritten;
    }
    return ValueOutcome::Written;
}

} // namespace korvane
