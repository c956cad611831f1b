// The window that the display objects draw into: the program's own full-screen window, or one
// that a screen-saver daemon hands over.
#pragma once

#include <cstdint>

#include "screen/platform.h"

namespace screen::core {

struct PixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

class OutputWindow : public Window {
public:
    virtual WindowHandle handle() const noexcept = 0;
    // The size of the screen that the rain fills: the desktop, or the window handed over.
    virtual PixelSize ScreenSize() = 0;
    // Refreshes a second; 0 where the display does not say.
    virtual int RefreshRate() = 0;
    // The exclusive level: the window takes the screen when it is shown.
    virtual void TakeScreen() = 0;
    // Back to the normal level: the desktop is given back and the pointer shows as the counter
    // says.
    virtual void LeaveScreen() = 0;
    virtual void ApplyPointer(bool visible) noexcept = 0;
    // Whether the frames can be seen at all: drawing is skipped while they cannot.
    virtual bool Visible() noexcept = 0;
    // Gives the desktop back as fast as it can, for a program about to end; never throws.
    virtual void GiveBack() noexcept = 0;
    // Raises the window to the top of its band without giving it the focus; false when the
    // window may not be moved in the stacking order.
    virtual bool Raise() noexcept = 0;
};

}  // namespace screen::core
