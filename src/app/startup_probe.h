#pragma once

namespace korvane {

// With KORVANE_STARTUP_PROBE set, prints "ready <ms> <rss-kB>" once the event loop has shown the
// window and gone idle (milliseconds since the process started, resident memory), then quits.
// Used by the benchmark; does nothing otherwise.
void armStartupProbe();

} // namespace korvane
