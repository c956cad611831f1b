// The one conversion of a fraction to a whole number in the display module.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "screen/Reports.h"

namespace screen {

// Rounds halves to even. Throws std::overflow_error when the result does not fit 32 bits (NaN
// included): a plain cast of such a value has no defined result.
inline std::int32_t RoundToInt32(float value) {
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        throw std::overflow_error(reports::ScreenMeasureOverflow());
    }
    return static_cast<std::int32_t>(rounded);
}

}  // namespace screen
