#include "screen/ShowWin.h"

#include "screen/Rounding.h"

namespace screen {

std::int32_t ShowWin(Platform& platform, PlacedWindow& Obj, bool UnderAllWin) {
    const float width = Obj.Width();
    const float height = Obj.Height();
    const WindowHandle handle = Obj.HWND();
    // Every measure is converted before anything is asked of the platform, so that one that
    // does not fit leaves the window as it was.
    const std::int32_t left = RoundToInt32(Obj.Left());
    const std::int32_t top = RoundToInt32(Obj.Top());
    const std::int32_t cx = RoundToInt32(width);
    const std::int32_t cy = RoundToInt32(height);

    // Position and size are ignored under these flags; they are passed for completeness.
    const std::int32_t placed =
        platform.SetWindowPos(handle, UnderAllWin ? HWND_TOPMOST : HWND_TOP, left, top, cx, cy,
                              SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

    Obj.SetWidth(width);
    Obj.SetHeight(height);
    return placed;
}

}  // namespace screen
