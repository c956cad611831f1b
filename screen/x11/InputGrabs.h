// The keyboard and the pointer, held by the rain's own window with active grabs: every key
// comes to the window whichever window has the focus, and no click or key reaches a window
// hidden under the rain. The focus itself is never moved, so it is where it was at the end.
#pragma once

#include <cstdint>

#include <X11/Xlib.h>

namespace screen::x11 {

class InputGrabs {
public:
    InputGrabs(::Display* display, ::Window window) : display_(display), window_(window) {}
    ~InputGrabs() { Release(); }
    InputGrabs(const InputGrabs&) = delete;
    InputGrabs& operator=(const InputGrabs&) = delete;

    // Takes whichever grab is not held, with the pointer shown as cursor. A grab fails while
    // another client holds one (an open menu, a window manager's key binding in progress) or
    // while the window is not viewable yet; it is tried again on the next call.
    void Take(Cursor cursor) noexcept;
    // Reads what a focus event says of the keyboard grab: the server ends it when the window
    // stops being viewable, and says so with a focus-out of mode NotifyUngrab.
    void Notice(const XEvent& event) noexcept;
    void Release() noexcept;
    bool keyboard() const noexcept { return keyboard_; }
    bool pointer() const noexcept { return pointer_; }

private:
    ::Display* display_;
    ::Window window_;
    bool keyboard_ = false;
    bool pointer_ = false;
};

// The key code of a key press as a Windows program sees it: 'A' to 'Z' for letters, '0' to '9'
// for digits, and the X key symbol for every other key, 0 for a key without one.
std::int32_t KeyCodeOf(XKeyEvent& press) noexcept;
// The shift state of a key press: 1 for Shift, 2 for Ctrl, 4 for Alt, added together.
std::int32_t ShiftOf(const XKeyEvent& press) noexcept;

}  // namespace screen::x11
