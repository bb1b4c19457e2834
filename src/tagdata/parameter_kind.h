#pragma once

#include <cstdint>

namespace korvane {

// How a catalogue parameter's bytes are understood.
enum ParameterKind : std::uint8_t {
    pkText = 0,
    pkUnsigned = 1,
    pkScaled = 2,
    pkDateVersion = 3,
    pkCounter = 4,
};
// The number of kinds: the last one plus one. The codec's table has one row per kind.
inline constexpr int kParameterKindCount = pkCounter + 1;

} // namespace korvane
