#pragma once

#include <QString>
#include <optional>

namespace korvane::bench {

// How the window started: time from launch to a usable window, and its resident memory.
struct WindowStartup {
    // Nothing when the window gave no readiness signal.
    std::optional<double> readyMs;
    double rssMb = 0;
    QString error;
};

// Starts the window on the offscreen platform with KORVANE_STARTUP_PROBE=1 and waits for its
// "ready <ms> <rss-kB>" line; without one, its resident memory is read from /proc after 2 s.
WindowStartup measureWindowStartup(const QString& program);

} // namespace korvane::bench
