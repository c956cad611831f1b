// The rain's window on one output of a Wayland compositor: its layer surface, or its full-screen
// toplevel where the compositor has no layer shell, with the keys of the seat while the surface
// has the keyboard. The compositor places and sizes it, so the window has nothing to move, raise
// or give back; it follows the size the compositor gives it.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/core/OutputWindow.h"
#include "screen/wayland/Surface.h"
#include "screen/wayland/WaylandConnection.h"

namespace screen::wayland {

class WaylandWindow final : public core::OutputWindow {
public:
    // Creates the surface on the output with that global name. Throws DisplayError when the
    // output is gone or the surface cannot be made.
    WaylandWindow(WaylandConnection& wayland, std::uint32_t output, std::int32_t twipsPerPixel);

    float Width() const override { return Twips(surface_->width()); }
    float Height() const override { return Twips(surface_->height()); }
    // The compositor sizes the surface; writing back what was read changes nothing.
    void SetWidth(float) override {}
    void SetHeight(float) override {}
    WindowHandle HWND() const override { return handle(); }
    float Left() const override { return 0; }
    float Top() const override { return 0; }
    void Show() override {}
    // A key ends the rain, and a surface that the compositor closed asks for the end of its
    // window's rain, which then returns from its loop: the rains of other outputs go on.
    void DoEvents(WindowEvents& events) override;
    [[noreturn]] void EndProgram() override;

    WindowHandle handle() const noexcept override { return 1; }
    core::PixelSize ScreenSize() override { return {surface_->width(), surface_->height()}; }
    // The compositor paces the frames with its callbacks.
    int RefreshRate() override { return 0; }
    void TakeScreen() override {}
    void LeaveScreen() override {}
    // The seat hides the pointer over every surface of the rain.
    void ApplyPointer(bool) noexcept override {}
    bool Visible() noexcept override { return !closed(); }
    // The compositor closed the surface, or its output went (a compositor may leave the closing
    // to the client then).
    bool closed() const noexcept { return surface_->closed() || !wayland_.HasOutput(output_); }
    void GiveBack() noexcept override;
    bool Raise() noexcept override { return false; }

    Surface& surface() noexcept { return *surface_; }
    WaylandConnection& wayland() noexcept { return wayland_; }

private:
    static std::unique_ptr<Surface> Cover(WaylandConnection& wayland, std::uint32_t output);
    float Twips(std::int32_t pixels) const {
        return static_cast<float>(pixels) * static_cast<float>(twipsPerPixel_);
    }

    WaylandConnection& wayland_;
    std::uint32_t output_;
    std::unique_ptr<Surface> surface_;
    std::int32_t twipsPerPixel_;
    core::PixelSize size_;
    bool closing_ = false;
};

}  // namespace screen::wayland
