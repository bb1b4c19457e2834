#pragma once

#include "reader/reader_link.h"
#include "tagdata/catalogue.h"

#include <QString>
#include <QVector>

namespace korvane {

// What a write command sent, kept to read it back and to name what may be incomplete.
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
    // Parameters or entries whose write stopped after at least one frame was sent.
    QStringList incomplete;
};

// Moves one catalogue parameter's bytes in chunks of 64 at offsets start + 32*k*(k+1): tags
// written by earlier versions hold Link's third chunk at 386, so the offsets must stay.
// The hex digits of the parameter (8 for a counter); empty after a reader error.
QString readParameterBlock(ReaderLink& link, ParameterIndex index);
// Writes dataText (see the kinds in writeParameterValue) from startOffset; resets a counter.
// The status of the last exchange, rsNak when none completed. name is what the console and
// journal call it (the row's code when empty).
ReaderStatus writeParameterBlock(ReaderLink& link, ParameterIndex index, const QString& dataText,
                                 int startOffset, WriteJournal* journal = nullptr,
                                 const QString& name = QString());

// Offset of chunk k of a parameter starting at start.
constexpr int chunkOffset(int start, int k)
{
    return start + 32 * k * (k + 1);
}
constexpr int kChunkBytes = 64;

} // namespace korvane
