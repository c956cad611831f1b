// The rain's surface on one output of a compositor without the layer shell (GNOME's, weston's):
// an XDG toplevel set full-screen on that output. The compositor stacks it over the desktop and
// gives it the keyboard as it gives any full-screen window; a size of 0 x 0 from it leaves the
// size to the surface, which takes the output's.
#pragma once

#include <cstdint>

#include "screen/wayland/Surface.h"
#include "screen/wayland/WaylandConnection.h"

struct wl_array;
struct xdg_surface;
struct xdg_toplevel;

namespace screen::wayland {

class ToplevelSurface final : public Surface {
public:
    // Creates the toplevel full-screen on output and waits for the compositor's first size.
    // Throws DisplayError when the connection is lost or the toplevel is closed meanwhile.
    ToplevelSurface(WaylandConnection& wayland, const WaylandConnection::Output& output);
    ~ToplevelSurface() override;

private:
    static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
    static void Configure(void* data, xdg_toplevel* toplevel, std::int32_t width,
                          std::int32_t height, wl_array* states);
    static void Closed(void* data, xdg_toplevel* toplevel);
    void Drop() noexcept;

    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    std::int32_t outputWidth_;  // the output's size in units of the surface's size
    std::int32_t outputHeight_;
    // The toplevel's size, taken once the surface's configure that follows it comes.
    std::int32_t pendingWidth_ = 0;
    std::int32_t pendingHeight_ = 0;
};

}  // namespace screen::wayland
