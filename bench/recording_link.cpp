#include "bench/recording_link.h"

#include <utility>

namespace korvane::bench {

void RecordingLink::write(const QByteArray& bytes)
{
    written_.append(bytes);
    line_.write(bytes);
}

QByteArray RecordingLink::read(int maxBytes, int deadlineMs, bool stopAtCr)
{
    return line_.read(maxBytes, deadlineMs, stopAtCr);
}

QByteArrayList RecordingLink::takeWritten()
{
    return std::exchange(written_, {});
}

} // namespace korvane::bench
