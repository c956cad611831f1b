/*
 * Tracks two grabs apart, so that Take asks the server only for the one that is missing. Notice
 * clears the keyboard flag when the server has ended that grab, and the next Take then asks for it
 * again. The two free functions at the end turn a key press into a key code and a shift state.
 */
#include "screen/x11/InputGrabs.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace screen::x11 {

void InputGrabs::Take(Cursor cursor) noexcept {
    if (!keyboard_) {
        keyboard_ = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync,
                                  CurrentTime) == GrabSuccess;
    }
    if (!pointer_) {
        constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        pointer_ = XGrabPointer(display_, window_, False, kPointerEvents, GrabModeAsync,
                                GrabModeAsync, None, cursor, CurrentTime) == GrabSuccess;
    }
}

void InputGrabs::Notice(const XEvent& event) noexcept {
    if (event.type == FocusOut && event.xfocus.window == window_ &&
        event.xfocus.mode == NotifyUngrab) {
        keyboard_ = false;
    }
}

void InputGrabs::Release() noexcept {
    if (keyboard_) {
        XUngrabKeyboard(display_, CurrentTime);
        keyboard_ = false;
    }
    if (pointer_) {
        XUngrabPointer(display_, CurrentTime);
        pointer_ = false;
    }
}

std::int32_t KeyCodeOf(XKeyEvent& press) noexcept {
    KeySym symbol = NoSymbol;
    char text[8];
    XLookupString(&press, text, sizeof text, &symbol, nullptr);
    if (symbol == NoSymbol) {
        // A key code the keyboard map leaves empty: the key was pressed all the same.
        symbol = XLookupKeysym(&press, 0);
    }
    // Letters come out as capitals with or without Shift: q is 0x71, and 0x71 - 0x61 + 0x41 gives
    // 0x51, 'Q'. Digits and capitals have their ASCII values as symbols already and pass unchanged
    // below.
    if (symbol >= XK_a && symbol <= XK_z) {
        return static_cast<std::int32_t>(symbol - XK_a + 'A');
    }
    return symbol > 0 && symbol <= 0x7fffffff ? static_cast<std::int32_t>(symbol) : 0;
}

std::int32_t ShiftOf(const XKeyEvent& press) noexcept {
    return ((press.state & ShiftMask) != 0 ? 1 : 0) | ((press.state & ControlMask) != 0 ? 2 : 0) |
           ((press.state & Mod1Mask) != 0 ? 4 : 0);
}

}  // namespace screen::x11
