#include "screen/wayland/LayerSurface.h"

#include <cstdint>

#include <wayland-client.h>

#include "screen/Reports.h"
#include "screen/wayland/LayerShellProtocol.h"
#include "screen/wayland/WaylandConnection.h"

namespace screen::wayland {

namespace {

constexpr std::int32_t kFailed = -1;

}  // namespace

LayerSurface::LayerSurface(WaylandConnection& wayland, wl_output* output, std::int32_t scale)
    : wayland_(wayland), scale_(scale) {
    surface_ = wl_compositor_create_surface(wayland_.compositor());
    wl_surface_set_buffer_scale(surface_, scale_);
    // The rain covers every pixel of its surface: the compositor need not draw what lies beneath.
    wl_region* opaque = wl_compositor_create_region(wayland_.compositor());
    wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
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
    wl_surface_commit(surface_);
    while (!configured_ && !closed_) {
        if (wl_display_roundtrip(wayland_.display()) < 0) {
            throw DisplayError(kFailed, reports::WaylandCompositorLost());
        }
    }
    if (closed_ || width_ <= 0 || height_ <= 0) {
        throw DisplayError(kFailed, reports::WindowHasNoArea(width(), height()));
    }
}

LayerSurface::~LayerSurface() {
    if (frame_ != nullptr) {
        wl_callback_destroy(frame_);
    }
    zwlr_layer_surface_v1_destroy(layer_);
    wl_surface_destroy(surface_);
}

void LayerSurface::Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                             std::uint32_t width, std::uint32_t height) {
    auto& self = *static_cast<LayerSurface*>(data);
    self.width_ = static_cast<std::int32_t>(width);
    self.height_ = static_cast<std::int32_t>(height);
    self.configured_ = true;
    zwlr_layer_surface_v1_ack_configure(layer, serial);
}

void LayerSurface::Closed(void* data, zwlr_layer_surface_v1*) {
    static_cast<LayerSurface*>(data)->closed_ = true;
}

void LayerSurface::FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto& self = *static_cast<LayerSurface*>(data);
    wl_callback_destroy(callback);
    self.frame_ = nullptr;
    self.frameDue_ = true;
}

void LayerSurface::Show(wl_buffer* buffer, std::span<const Rect> parts) {
    static const wl_callback_listener kFrame{&FrameDone};
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &kFrame, this);
    frameDue_ = false;
    wl_surface_attach(surface_, buffer, 0, 0);
    if (parts.empty()) {
        wl_surface_damage_buffer(surface_, 0, 0, width(), height());
    }
    for (const Rect& part : parts) {
        wl_surface_damage_buffer(surface_, part.left, part.top, part.right - part.left,
                                 part.bottom - part.top);
    }
    wl_surface_commit(surface_);
}

}  // namespace screen::wayland
