/*
 * Derives decimal counts from a printf-style display format and from a scale factor.
 */
#include "tagdata/number_format.h"

#include <cmath>
#include <cstring>

namespace korvane {

std::optional<int> formatDecimals(const char* displayFormat)
{
    if (displayFormat == nullptr || std::strlen(displayFormat) != 4 || std::strncmp(displayFormat, "%.", 2) != 0
        || displayFormat[3] != 'f' || displayFormat[2] < '0' || displayFormat[2] > '9')
        return std::nullopt;
    return displayFormat[2] - '0';
}

std::optional<int> scaleDecimals(double scale)
{
    double power = 1.0;
    for (int k = 0; k <= 9; ++k, power *= 10.0) {
        // Compared with a tolerance because 10^-k is not exact as a double.
        if (std::abs(scale * power - 1.0) < 1e-9)
            return k;
    }
    return std::nullopt;
}

} // namespace korvane
