// A window that a screen-saver daemon hands over (its own full-screen window, or the preview
// pane of its settings dialog), or the root window. Tavrel only draws into it: the daemon holds
// the input, the placement and the pointer, so none of those is touched here. Its size is
// followed through its structure events, and its destruction ends the program quietly.
#pragma once

#include "screen/core/OutputWindow.h"
#include "screen/x11/XConnection.h"

namespace screen::x11 {

class HostWindow final : public core::OutputWindow {
public:
    // window 0 names the root window, which is cleared again at the end. Throws DisplayError
    // when the window does not exist.
    HostWindow(XConnection& x, ::Window window, std::int32_t twipsPerPixel);

    float Width() const override { return Twips(size_.width); }
    float Height() const override { return Twips(size_.height); }
    // The daemon places and sizes its windows; writing back what was read changes nothing.
    void SetWidth(float) override {}
    void SetHeight(float) override {}
    WindowHandle HWND() const override { return handle(); }
    float Left() const override { return 0; }
    float Top() const override { return 0; }
    void Show() override {}
    void DoEvents(WindowEvents& events) override;
    [[noreturn]] void EndProgram() override;

    WindowHandle handle() const noexcept override { return static_cast<WindowHandle>(window_); }
    ::Window xWindow() const noexcept { return window_; }
    core::PixelSize ScreenSize() override;
    int RefreshRate() override { return 0; }
    void TakeScreen() override {}
    void LeaveScreen() override {}
    void ApplyPointer(bool) noexcept override {}
    bool Visible() noexcept override;
    void GiveBack() noexcept override;
    bool Raise() noexcept override { return false; }

private:
    float Twips(std::int32_t pixels) const {
        return static_cast<float>(pixels) * static_cast<float>(twipsPerPixel_);
    }
    // Ends the program with status 0 once the window is gone or a stop signal came.
    void EndIfAsked();

    XConnection& x_;
    ::Window window_;
    bool root_;
    std::int32_t twipsPerPixel_;
    core::PixelSize size_;
};

}  // namespace screen::x11
