// The screen saver's own window: a borderless pop-up over the virtual screen (every monitor),
// above every window that is not topmost, the pointer hidden over it. A key ends the rain, and
// so, as Windows users expect of every screen saver, do a mouse button and a mouse moved more
// than a few pixels; a close request ends it through the form. It follows the virtual screen
// when the monitors change.
#pragma once

#include <cstdint>

#include "screen/core/PendingInput.h"
#include "screen/core/Placement.h"
#include "screen/win32/PointerTravel.h"
#include "screen/win32/Win32Window.h"

namespace screen::win32 {

// A place on the virtual screen, in pixels.
using ScreenBox = core::ScreenBox;

// The bounding box of every monitor, as the system reports it to this process.
ScreenBox VirtualScreen() noexcept;

class ScreenWindow final : public Win32Window {
public:
    // Creates the window hidden, titled "Tavrel", over the virtual screen. Throws DisplayError.
    explicit ScreenWindow(std::int32_t twipsPerPixel);
    ~ScreenWindow() override;

    float Width() const override { return Twips(box_.width); }
    float Height() const override { return Twips(box_.height); }
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    float Left() const override { return Twips(box_.x); }
    float Top() const override { return Twips(box_.y); }
    void Show() override;
    void DoEvents(WindowEvents& events) override;
    [[noreturn]] void EndProgram() override;

    core::PixelSize ScreenSize() override { return {box_.width, box_.height}; }
    void TakeScreen() override;
    void LeaveScreen() override;
    void ApplyPointer(bool visible) noexcept override;
    bool Visible() noexcept override;
    void GiveBack() noexcept override;
    bool Raise() noexcept override;

    const ScreenBox& box() const noexcept { return box_; }
    // Moves and sizes the window; a size below 1 pixel is ignored.
    void Place(const ScreenBox& box) noexcept;

private:
    bool Take(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Resize(float widthTwips, float heightTwips);
    void Refit(WindowEvents& events);
    void SetPointer() const noexcept;

    ScreenBox box_;
    PointerTravel travel_;
    core::PendingInput pending_;
    bool exclusive_ = false;
    bool shown_ = false;
    bool pointerShown_ = true;
    bool refit_ = false;
};

}  // namespace screen::win32
