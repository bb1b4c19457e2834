#pragma once

#include "commands/commands.h"
#include "commands/tag_image.h"

namespace korvane {

// Reads the ranges into image in blocks of up to 64 bytes, each block tried up to three
// times, and the counters of the given values (CL, NS). What could not be read is left out
// of the image. Throws CommandCancelled and PortError between blocks.
void readIntoImage(CommandContext& ctx, const QVector<ByteRange>& ranges, const QVector<ParameterIndex>& counters,
                   TagImage& image);

// Writes bytes at where with one block write (at most 64 bytes) of the values named (the
// field guard counts its frames by name): Written when acknowledged, NotWritten when the
// reader refused it with an answer that guarantees nothing was stored, else MayBeIncomplete.
// Throws PortError and WriteStopped.
ValueOutcome writeImageBlock(CommandContext& ctx, const ByteRange& where, const QByteArray& bytes,
                             const QStringList& names);

} // namespace korvane
