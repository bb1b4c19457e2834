#pragma once

#include "sim/simulator_settings.h"
#include "sim/tag_memory.h"

#include <QByteArrayList>

namespace korvane::bench {

// The least time a command can take: what the reader spends on the tag, every byte of the
// requests and answers on a 115200-baud line, and the settling pause after each bracket frame.
struct CommandFloor {
    double readerMs = 0;
    double wireMs = 0;
    double bracketMs = 0;
    int exchanges = 0;

    double totalMs() const { return readerMs + wireMs + bracketMs; }
};

// Replays the requests to a fresh in-process simulator holding *tag (the reader's tag when the
// command started) and sums its delays without wire pacing; the line time is added here, from
// the bytes. *tag becomes the tag as the command left it.
CommandFloor commandFloor(const QByteArrayList& requests, TimingProfile profile, TagMemory* tag);

// Milliseconds that bytes take at 115200 baud, 10 bits per byte.
double wireMs(qsizetype bytes);

} // namespace korvane::bench
