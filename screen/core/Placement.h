// Where the program's own window goes when the display module places it with SetWindowPos: the
// layers keep it above every other window, so only the top of the stacking order is taken, and
// the flags say which of position and size change.
#pragma once

#include <cstdint>

#include "screen/platform.h"

namespace screen::core {

// A rectangle on the screen, in pixels.
struct ScreenBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

// Whether a placement can be taken: HWND_TOPMOST or HWND_TOP (HWND_BOTTOM would hide the rain
// under the desktop), and a size of at least a pixel where the size changes. Defined apart, as
// Windows' own header makes macros of those names.
bool Placeable(WindowHandle insertAfter, std::int32_t cx, std::int32_t cy,
               std::uint32_t flags) noexcept;

// The box after the placement: the position unless SWP_NOMOVE, the size unless SWP_NOSIZE.
ScreenBox Placed(ScreenBox box, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                 std::uint32_t flags) noexcept;

}  // namespace screen::core
