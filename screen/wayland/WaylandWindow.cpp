/*
 * Joins one output's surface to the program's event loop. The constructor picks the kind of
 * surface, and DoEvents turns what the compositor sent into KeyDown, Unload and Resize calls. It
 * dispatches first, so that the tests after it see the newest state.
 */
#include "screen/wayland/WaylandWindow.h"

#include <cstdlib>

#include <wayland-client.h>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/posix/StopSignals.h"
#include "screen/wayland/LayerSurface.h"
#include "screen/wayland/ToplevelSurface.h"

namespace screen::wayland {

std::unique_ptr<Surface> WaylandWindow::Cover(WaylandConnection& wayland, std::uint32_t name) {
    for (const WaylandConnection::Output& output : wayland.outputs()) {
        if (output.name != name) {
            continue;
        }
        // A copy: waiting for the surface's size dispatches events that may change the list.
        const WaylandConnection::Output taken = output;
        if (wayland.layerShell() != nullptr) {
            return std::make_unique<LayerSurface>(wayland, taken.output, taken.scale);
        }
        return std::make_unique<ToplevelSurface>(wayland, taken);
    }
    throw DisplayError(core::kFailed, reports::WindowGone());
}

// Members are initialised in the order the header declares them, so surface_ must stay ahead of
// size_, which reads it.
WaylandWindow::WaylandWindow(WaylandConnection& wayland, std::uint32_t output,
                             std::int32_t twipsPerPixel)
    : wayland_(wayland),
      output_(output),
      surface_(Cover(wayland, output)),
      twipsPerPixel_(twipsPerPixel),
      size_{surface_->width(), surface_->height()} {}

void WaylandWindow::DoEvents(WindowEvents& events) {
    if (posix::StopRequested()) {
        EndProgram();
    }
    if (!wayland_.Dispatch()) {
        throw DisplayError(core::kFailed, reports::WaylandCompositorLost());
    }
    if (const std::uint32_t key = wayland_.seat().TakePressedKey(); key != 0) {
        events.KeyDown(static_cast<std::int32_t>(key), 0);
    }
    // An Unload that is not cancelled sets closing_ and is not raised again; a cancelled one is
    // raised anew on the next call.
    if (closed() && !closing_) {
        std::int32_t cancel = 0;
        events.Unload(cancel);
        closing_ = cancel == 0;
    }
    const core::PixelSize now = ScreenSize();
    // size_ is stored before Resize runs, so a handler that calls DoEvents again does not get the
    // same change twice.
    if (now != size_) {
        size_ = now;
        events.Resize();
    }
}

void WaylandWindow::EndProgram() {
    GiveBack();
    // _Exit runs no destructors, so the flush in GiveBack has to come before it.
    std::_Exit(0);
}

void WaylandWindow::GiveBack() noexcept {
    // The compositor drops every surface of a connection that closes; only what is still
    // queued must reach it.
    wl_display_flush(wayland_.display());
}

}  // namespace screen::wayland
