// Moves a window within the z-order without moving, sizing or activating it.
#pragma once

#include <cstdint>

#include "screen/platform.h"

namespace screen {

// Asks platform to put Obj in the topmost band (UnderAllWin) or at the top of the z-order,
// then writes Obj's width and height back. Returns SetWindowPos's result: nonzero when the
// window was placed, 0 when the platform refused. Throws std::overflow_error, before asking
// anything, when the window's place or size does not fit 32 bits.
std::int32_t ShowWin(Platform& platform, PlacedWindow& Obj, bool UnderAllWin);

}  // namespace screen
