#pragma once

#include "sim/tag_memory.h"

namespace korvane {

// The demonstration tag: a gearbox housing with every catalogue parameter and
// eight part-list entries filled with realistic values.
TagMemory demoTag();

} // namespace korvane
