#include "screen/ShowWin.h"

#include <cmath>

namespace screen {

std::int32_t ShowWin(Platform& platform, PlacedWindow& Obj, bool UnderAllWin) {
    const float width = Obj.Width();
    const float height = Obj.Height();
    const WindowHandle handle = Obj.HWND();
    const auto left = static_cast<std::int32_t>(std::nearbyint(Obj.Left()));
    const auto top = static_cast<std::int32_t>(std::nearbyint(Obj.Top()));

    // Position and size are ignored under these flags; they are passed for completeness.
    const std::int32_t placed =
        platform.SetWindowPos(handle, UnderAllWin ? HWND_TOPMOST : HWND_TOP, left, top,
                              static_cast<std::int32_t>(std::nearbyint(width)),
                              static_cast<std::int32_t>(std::nearbyint(height)),
                              SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

    Obj.SetWidth(width);
    Obj.SetHeight(height);
    return placed;
}

}  // namespace screen
