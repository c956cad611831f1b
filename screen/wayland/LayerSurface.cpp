#include "screen/wayland/LayerSurface.h"

#include <wayland-client.h>

#include "screen/wayland/LayerShellProtocol.h"
#include "screen/wayland/WaylandConnection.h"

namespace screen::wayland {

LayerSurface::LayerSurface(WaylandConnection& wayland, wl_output* output, std::int32_t scale)
    : Surface(wayland, scale) {
    layer_ = zwlr_layer_shell_v1_get_layer_surface(wayland_.layerShell(), surface_, output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "tavrel");
    static const zwlr_layer_surface_v1_listener kListener{&Configure, &Closed};
    zwlr_layer_surface_v1_add_listener(layer_, &kListener, this);
    zwlr_layer_surface_v1_set_anchor(
        layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // A size of 0 x 0 lets the anchors decide: the whole output.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    try {
        WaitForSize();
    } catch (...) {
        zwlr_layer_surface_v1_destroy(layer_);
        throw;
    }
}

LayerSurface::~LayerSurface() {
    zwlr_layer_surface_v1_destroy(layer_);
}

void LayerSurface::Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                             std::uint32_t width, std::uint32_t height) {
    static_cast<LayerSurface*>(data)->Size(static_cast<std::int32_t>(width),
                                           static_cast<std::int32_t>(height));
    zwlr_layer_surface_v1_ack_configure(layer, serial);
}

void LayerSurface::Closed(void* data, zwlr_layer_surface_v1*) {
    static_cast<LayerSurface*>(data)->Close();
}

}  // namespace screen::wayland
