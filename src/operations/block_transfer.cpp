/*
 * Moves one catalogue parameter between the tool and the tag through a ReaderLink, in chunks of at
 * most kChunkBytes placed at chunkOffset positions. readParameterBlock joins the hex data of each
 * answered chunk. writeParameterBlock builds one write frame per chunk and stops at the first
 * answer that is not rsOk. Counters take a separate path: a fixed frame reads or resets them. When
 * a WriteJournal is passed, it records each frame sent, each acknowledged write, each counter
 * reset and each parameter left incomplete, so the calling command can read the data back and
 * report it.
 */
#include "operations/block_transfer.h"

#include "tagdata/conversion_error.h"
#include "tagdata/conversions.h"

#include <QLoggingCategory>
#include <algorithm>

namespace korvane {

Q_LOGGING_CATEGORY(lcTransfer, "korvane.transfer")

namespace {

// Counters have no area or offset; they are handled through dedicated frames instead of chunked
// block frames.
bool isCounter(ParameterIndex index)
{
    return parameterDef(index).kind == pkCounter;
}

// Only two counters are told apart: piCL gets its own frame and every other counter index gets the
// NS frame.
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

// A reset without an acknowledged answer may not have happened: the journal names it.
ReaderStatus resetCounter(ReaderLink& link, ParameterIndex index, WriteJournal* journal, const QString& name)
{
    // Uses its own wait, kCounterResetWaitMs, rather than the normal exchange wait.
    const QByteArray answer = link.exchange(counterResetFrame(index), kCounterResetWaitMs);
    const ReaderStatus status = link.checkResponse(answer);
    if (journal && status != rsOk)
        journal->incomplete.append(name);
    if (journal && status == rsOk) {
        journal->resetCounters.append(index);
        // A successful NS reset restarts the count of writing cycles, so writes made before it are
        // not counted against the new NS value.
        if (index == piNS)
            journal->blockWritesSinceNsReset = 0;
    }
    return status;
}

// Called once per acknowledged chunk, so one parameter of three chunks counts three writing
// cycles.
void noteAcknowledgedWrite(WriteJournal* journal)
{
    if (journal)
        ++journal->blockWritesSinceNsReset;
}

} // namespace

QString readParameterBlock(ReaderLink& link, ParameterIndex index)
{
    const ParameterDef& def = parameterDef(index);
    QString collected;
    try {
        int remaining = def.length;
        // Chunk sizes are min(remaining, 64). Example: length 150 at offset 0 reads 64 at 0, 64 at
        // 64 and 22 at 192, the last from chunkOffset(0, 2) = 0 + 32*2*3.
        for (int chunk = 0; remaining > 0; ++chunk) {
            const int size = std::min(remaining, kChunkBytes);
            const QByteArray request = isCounter(index)
                ? counterReadFrame(index)
                : buildReadFrame(std::uint32_t(def.area), std::uint32_t(def.bank),
                                 std::uint32_t(chunkOffset(def.offset, chunk)), std::uint32_t(size));
            const QByteArray answer = link.exchange(request, kExchangeWaitMs);
            const ReaderStatus status = link.checkResponse(answer);
            // A rejected chunk drops whatever was already collected, so a partial parameter is
            // never returned.
            if (status != rsOk) {
                link.op().setStatusText(spOutcome, statusText(status));
                return {};
            }
            // A counter answer carries its value in eight characters from index 8. The loop ends
            // after this first exchange, whatever def.length is.
            if (isCounter(index))
                return QString::fromLatin1(answer.mid(8, 8));
            // Each data byte comes back as two hex digits from answer index 8, so a 64-byte chunk
            // adds 128 characters.
            collected += QString::fromLatin1(answer.mid(8, 2 * size));
            remaining -= size;
        }
    } catch (const PortError& error) {
        qCWarning(lcTransfer) << "reading" << def.code << "failed:" << error.text();
        link.op().appendConsole(QStringLiteral("Error reading parameter %1").arg(QLatin1String(def.code)));
    }
    return collected;
}

ReaderStatus writeParameterBlock(ReaderLink& link, ParameterIndex index, const QString& dataText, int startOffset,
                                 WriteJournal* journal, const QString& name)
{
    const ParameterDef& def = parameterDef(index);
    const QString shownName = name.isEmpty() ? QString::fromLatin1(def.code) : name;
    // Stays rsNak if nothing was exchanged, for example when building the first frame throws a
    // ConversionError.
    ReaderStatus result = rsNak;
    bool sent = false;
    try {
        if (isCounter(index))
            return resetCounter(link, index, journal, shownName);
        int remaining = def.length;
        for (int chunk = 0; remaining > 0; ++chunk) {
            const int size = std::min(remaining, kChunkBytes);
            const std::uint32_t offset = std::uint32_t(chunkOffset(startOffset, chunk));
            const QByteArray request = buildWriteFrame(std::uint32_t(def.area), std::uint32_t(def.bank), offset,
                                                       std::uint32_t(size), def.kind, def.length,
                                                       chunkData(index, def, dataText, chunk, size));
            if (journal)
                journal->chunks.append({shownName, std::uint32_t(def.area), std::uint32_t(def.bank), offset,
                                        QString::fromLatin1(request.mid(24, request.size() - 27))});
            // Set before the exchange: once a frame may have reached the tag, any failure after it
            // marks the parameter incomplete.
            sent = true;
            result = link.checkResponse(link.exchange(request, kExchangeWaitMs));
            if (result != rsOk) {
                link.op().setStatusText(spOutcome, statusText(result));
                break;
            }
            noteAcknowledgedWrite(journal);
            remaining -= size;
        }
    } catch (const ConversionError& error) {
        qCInfo(lcTransfer) << "writing" << shownName << "failed:" << error.text();
        link.op().appendConsole(QStringLiteral("Error writing parameter %1").arg(QLatin1String(def.code)));
    } catch (const PortError& error) {
        qCWarning(lcTransfer) << "writing" << shownName << "failed:" << error.text();
        link.op().appendConsole(QStringLiteral("Error writing parameter %1").arg(QLatin1String(def.code)));
    }
    // A parameter is named incomplete only if some frame went out and the last status was not
    // rsOk, whether the loop broke or an exception ended it.
    if (journal && sent && result != rsOk)
        journal->incomplete.append(shownName);
    return result;
}

} // namespace korvane
