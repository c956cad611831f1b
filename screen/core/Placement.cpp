/*
 * Tests a requested placement and works out the box it gives, keeping no state; Placed checks
 * nothing itself, so a caller asks Placeable first.
 */
#include "screen/core/Placement.h"

namespace screen::core {

bool Placeable(WindowHandle insertAfter, std::int32_t cx, std::int32_t cy,
               std::uint32_t flags) noexcept {
    if (insertAfter != HWND_TOPMOST && insertAfter != HWND_TOP) {
        return false;
    }
    // Under SWP_NOSIZE cx and cy are not looked at, so zeros pass.
    return (flags & SWP_NOSIZE) != 0 || (cx > 0 && cy > 0);
}

ScreenBox Placed(ScreenBox box, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                 std::uint32_t flags) noexcept {
    if ((flags & SWP_NOMOVE) == 0) {
        box.x = x;
        box.y = y;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        box.width = cx;
        box.height = cy;
    }
    return box;
}

}  // namespace screen::core
