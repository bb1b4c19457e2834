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

} // namespace korvane
