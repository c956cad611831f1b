/*
 * Gives a Surface the role of a full-screen XDG toplevel. The constructor sets up the role and its
 * listeners, then waits for the first size. Each size arrives in two steps: Configure stores it as
 * pending, and SurfaceConfigure acknowledges it and passes it to Size.
 */
#include "screen/wayland/ToplevelSurface.h"

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

namespace screen::wayland {

ToplevelSurface::ToplevelSurface(WaylandConnection& wayland,
                                 const WaylandConnection::Output& output)
    : Surface(wayland, output.scale),
      outputWidth_(output.logicalWidth()),
      outputHeight_(output.logicalHeight()) {
    xdgSurface_ = xdg_wm_base_get_xdg_surface(wayland_.wmBase(), surface_);
    static const xdg_surface_listener kSurface{&SurfaceConfigure};
    xdg_surface_add_listener(xdgSurface_, &kSurface, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    static const xdg_toplevel_listener kToplevel{
        &Configure, &Closed, [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
        [](void*, xdg_toplevel*, wl_array*) {}};
    xdg_toplevel_add_listener(toplevel_, &kToplevel, this);
    xdg_toplevel_set_title(toplevel_, "Tavrel");
    xdg_toplevel_set_app_id(toplevel_, "tavrel");
    xdg_toplevel_set_fullscreen(toplevel_, output.output);
    // When a constructor throws, its own destructor does not run but the base's does, so the role
    // objects are dropped here before ~Surface destroys the wl_surface. The wait can also add or
    // remove outputs, so output is not read after it.
    try {
        WaitForSize();
    } catch (...) {
        Drop();
        throw;
    }
}

ToplevelSurface::~ToplevelSurface() {
    Drop();
}

void ToplevelSurface::Drop() noexcept {
    // The protocol wants the toplevel gone before its xdg_surface, and that before the wl_surface.
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
}

void ToplevelSurface::Configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                wl_array*) {
    auto& self = *static_cast<ToplevelSurface*>(data);
    self.pendingWidth_ = width;
    self.pendingHeight_ = height;
}

void ToplevelSurface::SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto& self = *static_cast<ToplevelSurface*>(data);
    // The size goes with the ack: the next buffer committed is of this size.
    xdg_surface_ack_configure(surface, serial);
    // Each side falls back by itself: a pending 0 x 600 on an output 1920 units wide becomes 1920
    // x 600.
    self.Size(self.pendingWidth_ > 0 ? self.pendingWidth_ : self.outputWidth_,
              self.pendingHeight_ > 0 ? self.pendingHeight_ : self.outputHeight_);
}

void ToplevelSurface::Closed(void* data, xdg_toplevel*) {
    static_cast<ToplevelSurface*>(data)->Close();
}

}  // namespace screen::wayland
