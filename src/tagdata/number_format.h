#pragma once

#include <optional>

namespace korvane {

// Number of decimals of a "%.Nf" display format; empty for "%s" and anything else.
std::optional<int> formatDecimals(const char* displayFormat);
// k when scale is 10^-k (k = 0..9); empty otherwise.
std::optional<int> scaleDecimals(double scale);

} // namespace korvane
