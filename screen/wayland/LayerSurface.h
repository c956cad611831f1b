// The rain's surface on one output of a compositor with the layer shell: a layer-shell surface in
// the overlay layer, anchored to all four edges and pushing nothing aside, that takes the
// keyboard for itself. The compositor gives it the output's size.
#pragma once

#include <cstdint>

#include "screen/wayland/Surface.h"

struct wl_output;
struct zwlr_layer_surface_v1;

namespace screen::wayland {

class LayerSurface final : public Surface {
public:
    // Creates the surface on output and waits for the compositor's first size. Throws
    // DisplayError when the connection is lost or the surface is closed meanwhile.
    LayerSurface(WaylandConnection& wayland, wl_output* output, std::int32_t scale);
    ~LayerSurface() override;

private:
    static void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                          std::uint32_t width, std::uint32_t height);
    static void Closed(void* data, zwlr_layer_surface_v1* layer);

    zwlr_layer_surface_v1* layer_ = nullptr;
};

}  // namespace screen::wayland
