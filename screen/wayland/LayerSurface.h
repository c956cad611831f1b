// The rain's surface on one output: a layer-shell surface in the overlay layer, anchored to all
// four edges and pushing nothing aside, that takes the keyboard for itself. The compositor
// gives it the output's size and asks for each frame with a frame callback.
#pragma once

#include <cstdint>
#include <span>

#include "screen/platform.h"

struct wl_buffer;
struct wl_callback;
struct wl_output;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace screen::wayland {

class WaylandConnection;

class LayerSurface {
public:
    // Creates the surface on output and waits for the compositor's first size. Throws
    // DisplayError when the connection is lost or the surface is closed meanwhile.
    // Its buffers have scale pixels a unit of the surface's size, so that glyphs are drawn in
    // the output's own pixels.
    LayerSurface(WaylandConnection& wayland, wl_output* output, std::int32_t scale);
    ~LayerSurface();
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    // The buffer's size in pixels.
    std::int32_t width() const noexcept { return width_ * scale_; }
    std::int32_t height() const noexcept { return height_ * scale_; }
    // The compositor took the surface away (its output went, or it was told to).
    bool closed() const noexcept { return closed_; }
    // Whether the compositor has asked for a frame since the last Show; true before the first.
    bool frameDue() const noexcept { return frameDue_; }
    wl_surface* surface() const noexcept { return surface_; }

    // Shows buffer with only parts of it damaged (all of it for none) and asks for the next
    // frame callback.
    void Show(wl_buffer* buffer, std::span<const Rect> parts);

private:
    static void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                          std::uint32_t width, std::uint32_t height);
    static void Closed(void* data, zwlr_layer_surface_v1* layer);
    static void FrameDone(void* data, wl_callback* callback, std::uint32_t time);

    WaylandConnection& wayland_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wl_callback* frame_ = nullptr;
    std::int32_t scale_;
    std::int32_t width_ = 0;  // in the units of the surface's size
    std::int32_t height_ = 0;
    bool configured_ = false;
    bool closed_ = false;
    bool frameDue_ = true;
};

}  // namespace screen::wayland
