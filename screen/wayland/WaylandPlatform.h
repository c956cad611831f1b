// The display and window platform on one output of a Wayland compositor, over a connection of
// its own: a layer surface or a full-screen toplevel that covers the output, frames in shared
// memory paced by the compositor's frame callbacks, and the glyphs of fontconfig and FreeType.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/platform.h"

namespace screen::core {
class Display;
}  // namespace screen::core

namespace screen::wayland {

class WaylandConnection;
class WaylandWindow;

class WaylandPlatform final : public Platform {
public:
    // Connects and covers the output with that global name. Throws DisplayError.
    explicit WaylandPlatform(std::uint32_t output);
    ~WaylandPlatform() override;
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    // The window whose handle the display objects take, sized in twips.
    Window& MainWindow();

    std::shared_ptr<DirectX> CreateDirectX() override;
    // The output's size in twips at the logical DPI of 96, as on every platform.
    ScreenMetrics Screen() override;
    // The compositor places the surface: every placement of the window is taken and changes
    // nothing.
    std::int32_t SetWindowPos(WindowHandle hWnd, WindowHandle insertAfter, std::int32_t x,
                              std::int32_t y, std::int32_t cx, std::int32_t cy,
                              std::uint32_t flags) override;
    std::int32_t ShowCursor(bool show) override;

private:
    std::unique_ptr<WaylandConnection> wayland_;
    std::unique_ptr<WaylandWindow> window_;
    std::shared_ptr<core::Display> display_;
};

}  // namespace screen::wayland
