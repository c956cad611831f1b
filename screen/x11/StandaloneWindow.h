// The program's own window: an override-redirect window on the layer's own X connection, over
// the bounding box of the monitors of the screen that DISPLAY names. No window manager moves,
// tiles, stacks or focuses such a window, so the rain covers every monitor whichever manager
// runs, and the window raises itself again whenever another window is stacked over it. It holds
// the keyboard and the pointer with active grabs of its own, tried again until they succeed, so
// that the key that ends the rain reaches it whatever window has the focus; the focus itself is
// never moved.
#pragma once

#include "screen/core/OutputWindow.h"
#include "screen/core/PendingInput.h"
#include "screen/x11/InputGrabs.h"
#include "screen/x11/Monitors.h"
#include "screen/x11/XConnection.h"

namespace screen::x11 {

class StandaloneWindow final : public core::OutputWindow {
public:
    // Creates the window unmapped, titled "Tavrel", over the monitors. Throws DisplayError.
    StandaloneWindow(XConnection& x, std::int32_t twipsPerPixel);
    // Gives the desktop back and destroys the window.
    ~StandaloneWindow() override;
    StandaloneWindow(const StandaloneWindow&) = delete;
    StandaloneWindow& operator=(const StandaloneWindow&) = delete;

    float Width() const override { return Twips(box_.width); }
    float Height() const override { return Twips(box_.height); }
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    WindowHandle HWND() const override { return handle(); }
    float Left() const override { return Twips(box_.x); }
    float Top() const override { return Twips(box_.y); }
    void Show() override;
    void DoEvents(WindowEvents& events) override;
    [[noreturn]] void EndProgram() override;

    WindowHandle handle() const noexcept override { return static_cast<WindowHandle>(window_); }
    ::Window xWindow() const noexcept { return window_; }
    // The bounding box of the monitors, as the window last followed it.
    core::PixelSize ScreenSize() override { return {box_.width, box_.height}; }
    int RefreshRate() override { return monitors_.RefreshRate(); }
    void TakeScreen() override;
    void LeaveScreen() override;
    void ApplyPointer(bool visible) noexcept override;
    bool Visible() noexcept override;
    void GiveBack() noexcept override;
    bool Raise() noexcept override;

    // Where the window is, in pixels of the root window.
    const ScreenBox& box() const noexcept { return box_; }
    // Moves and sizes the window; a size below 1 pixel is ignored.
    void Place(const ScreenBox& box) noexcept;

private:
    float Twips(int pixels) const {
        return static_cast<float>(pixels) * static_cast<float>(twipsPerPixel_);
    }
    void Resize(float widthTwips, float heightTwips);
    void Take(XEvent& event);
    void Refit(WindowEvents& events);

    XConnection& x_;
    Monitors monitors_;
    ScreenBox box_;
    std::int32_t twipsPerPixel_;
    Colormap colormap_ = None;
    Cursor blank_ = None;
    ::Window window_ = 0;
    Atom protocols_ = None;
    Atom deleteWindow_ = None;
    InputGrabs grabs_;
    core::PendingInput pending_;
    bool exclusive_ = false;
    bool shown_ = false;
    bool restack_ = false;
    bool refit_ = false;
};

}  // namespace screen::x11
