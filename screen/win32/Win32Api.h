// <windows.h> for the Win32 layer, which includes it only through here. The display interface
// (screen/platform.h) has names of its own that windows.h defines as macros: the z-order places
// and the SetWindowPos flags, which it declares with the same values, and DrawText, which
// windows.h would turn into DrawTextW. Those macros go, so that both can be included in any
// order; the interface's constants stand in for them, and these functions turn its 32-bit window
// handles into the system's and back.
#pragma once

#include <windows.h>

#undef HWND_TOP
#undef HWND_BOTTOM
#undef HWND_TOPMOST
#undef SWP_NOSIZE
#undef SWP_NOMOVE
#undef SWP_NOACTIVATE
#undef DrawText

#include <cstdint>

#include "screen/platform.h"

namespace screen::win32 {

// A window handle has 32 bits that count, also in a 64-bit process: the rest repeats the sign, so
// that HWND_TOPMOST (all bits set) stays itself.
inline ::HWND SystemHandle(WindowHandle handle) noexcept {
    return reinterpret_cast<::HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(handle)));
}
inline WindowHandle HandleOf(::HWND window) noexcept {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

}  // namespace screen::win32
