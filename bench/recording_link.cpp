/*
 * Copies each written buffer into the record before forwarding it to the wrapped link, and hands
 * the record over on takeWritten.
 */
#include "bench/recording_link.h"

#include <utility>

namespace korvane::bench {

void RecordingLink::write(const QByteArray& bytes)
{
    written_.append(bytes);
    inner_.write(bytes);
}

QByteArrayList RecordingLink::takeWritten()
{
    return std::exchange(written_, {});
}

} // namespace korvane::bench
