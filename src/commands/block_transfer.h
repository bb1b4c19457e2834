#pragma once

#include "commands/command_result.h"
#include "commands/field_guard.h"
#include "commands/operator.h"
#include "reader/reader_link.h"
#include "tagdata/catalogue.h"

#include <QString>
#include <QVector>
#include <optional>

namespace korvane {

// What a write command sent, kept to read it back.
struct WriteJournal {
    struct Chunk {
        QString name; // parameter code or "Dn"
        std::uint32_t area = 0;
        std::uint32_t bank = 0;
        std::uint32_t offset = 0;
        QString hex; // the data field as sent
    };
    QVector<Chunk> chunks;
    // Counters reset with an acknowledged answer, and the acknowledged block writes since
    // the NS reset (each counts one writing cycle on the tag).
    QVector<ParameterIndex> resetCounters;
    int blockWritesSinceNsReset = 0;
};

// Bytes of one bank of the tag: a chunk of a value, a part-list entry, or one block read.
struct TagRange {
    std::uint32_t area = 0;
    std::uint32_t bank = 0;
    int offset = 0;
    int length = 0;

    int end() const { return offset + length; }
    bool operator==(const TagRange&) const = default;
};

// Where a parameter's bytes lie: one range per chunk, at the chunk offsets; none for a counter.
QVector<TagRange> parameterRanges(ParameterIndex index);
// The 24 bytes of part-list entry n (1..40).
TagRange partEntryRange(int entry);

// Moves one catalogue parameter's bytes in chunks of 64 at offsets start + 32*k*(k+1): tags
// written by earlier versions hold Link's third chunk at 386, so the offsets must stay.
// The hex digits of the parameter (8 for a counter); nothing when any chunk failed: a part
// of a value is never passed on. Throws PortError.
std::optional<QString> readParameterBlock(ReaderLink& link, Operator& op, ParameterIndex index);
// The 48 hex digits of part-list entry n (1..40); nothing when the exchange failed.
std::optional<QString> readPartEntryBlock(ReaderLink& link, Operator& op, int entry);
// The hex digits of one block read of size bytes (1..kChunkBytes) as the tag holds them;
// nothing when the exchange failed (the reason is in status panel 3). Throws PortError.
std::optional<QString> readBlockHex(ReaderLink& link, Operator& op, std::uint32_t area, std::uint32_t bank,
                                    std::uint32_t offset, int size);
// The same for a range of at most kChunkBytes.
std::optional<QString> readRangeHex(ReaderLink& link, Operator& op, const TagRange& range);

// Writes a value's bytes (encodeParameterBytes) from startOffset, in chunks of 64; a counter is
// reset instead. Written only when every frame was acknowledged; NotWritten when nothing can
// have reached the tag. Each frame goes to the tag the guard confirms (none: to whatever tag is
// in the field). Throws PortError after recording the chunk in flight, and WriteStopped.
ValueOutcome writeParameterBlock(ReaderLink& link, Operator& op, FieldGuard* guard, ParameterIndex index,
                                 const QByteArray& bytes, int startOffset, WriteJournal& journal, const QString& name);

// One write frame (a block or a counter reset) of the values named, sent to the tag the guard
// confirms. The tag may store a frame and leave before its answer: a "TAG not present" answer
// ends the tag's writing (WriteStopped). Throws PortError.
Answer sendWriteFrame(ReaderLink& link, FieldGuard* guard, const QStringList& names, const QByteArray& request,
                      int waitMs);
// The outcome of a value whose frame failed: NotWritten only when it was the value's first
// frame and the reader refused it with an answer that guarantees nothing was stored (every
// error answer but "TAG not present"); else MayBeIncomplete.
ValueOutcome failedWrite(const Answer& answer, bool earlierChunkWritten);

// Offset of chunk k of a parameter starting at start.
constexpr int chunkOffset(int start, int k)
{
    return start + 32 * k * (k + 1);
}
constexpr int kChunkBytes = 64;

} // namespace korvane
