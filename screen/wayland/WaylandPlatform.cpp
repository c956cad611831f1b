/*
 * Builds the Wayland side in order of dependence: the connection, the window on it, then the
 * Display that draws through a presenter on that window. The remaining methods pass their calls on
 * to the window or the Display.
 */
#include "screen/wayland/WaylandPlatform.h"

#include "screen/core/Display.h"
#include "screen/posix/SymbolGlyphs.h"
#include "screen/wayland/WaylandConnection.h"
#include "screen/wayland/WaylandPresenter.h"
#include "screen/wayland/WaylandWindow.h"

namespace screen::wayland {

WaylandPlatform::WaylandPlatform(std::uint32_t output)
    : wayland_(std::make_unique<WaylandConnection>()) {
    const std::int32_t twipsPerPixel = core::kTwipsPerPixel;
    window_ = std::make_unique<WaylandWindow>(*wayland_, output, twipsPerPixel);
    // There are 1440 twips in an inch, so this is the resolution in pixels an inch: 15 twips a
    // pixel would give 96.
    auto fonts = std::make_unique<posix::FontRasteriser>(1440.0 / twipsPerPixel);
    auto presenter = std::make_unique<WaylandPresenter>(*window_);
    display_ = std::make_shared<core::Display>(*window_, std::move(presenter), std::move(fonts),
                                               true, twipsPerPixel);
}

WaylandPlatform::~WaylandPlatform() {
    // CreateDirectX hands display_ on as a shared pointer, so the reset alone may not end it. It
    // is closed while its window still exists, and the window goes before the connection it refers
    // to.
    display_->Close();
    display_.reset();
    window_.reset();
}

Window& WaylandPlatform::MainWindow() {
    return *window_;
}

std::shared_ptr<DirectX> WaylandPlatform::CreateDirectX() {
    return core::CreateDirectX(display_);
}

ScreenMetrics WaylandPlatform::Screen() {
    return core::MetricsOf(window_->ScreenSize(), display_->twipsPerPixel());
}

std::int32_t WaylandPlatform::SetWindowPos(WindowHandle hWnd, WindowHandle, std::int32_t,
                                           std::int32_t, std::int32_t, std::int32_t,
                                           std::uint32_t) {
    // Position, size, order and flags are ignored; the result only tells whether the Display owns
    // the handle.
    return display_->Owns(hWnd) ? 1 : 0;
}

std::int32_t WaylandPlatform::ShowCursor(bool show) {
    return display_->ShowCursor(show);
}

}  // namespace screen::wayland
