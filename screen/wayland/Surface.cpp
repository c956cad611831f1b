/*
 * Drives one wl_surface from its first size to its frames. A derived class gives the surface a
 * role, passes on the compositor's sizes through Size and blocks in WaitForSize until one has
 * come. Pixels turns that size into the buffer's, using the scale set at construction or sent
 * later to PreferredScale. Show commits a buffer and clears frameDue_, and FrameDone sets it
 * again, so frames follow the compositor's pace as long as callers check frameDue() first.
 */
#include "screen/wayland/Surface.h"

#include <algorithm>
#include <limits>

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/wayland/WaylandConnection.h"
#include "viewporter-client-protocol.h"

namespace screen::wayland {

Surface::Surface(WaylandConnection& wayland, std::int32_t outputScale)
    : wayland_(wayland), scale_(kScaleUnit * std::max(outputScale, 1)) {
    surface_ = wl_compositor_create_surface(wayland_.compositor());
    // The rain covers every pixel of its surface: the compositor need not draw what lies beneath.
    // The region is in the surface's own units, which under a viewport are not the buffer's
    // pixels; covering everything holds at any scale.
    wl_region* opaque = wl_compositor_create_region(wayland_.compositor());
    wl_region_add(opaque, 0, 0, std::numeric_limits<std::int32_t>::max(),
                  std::numeric_limits<std::int32_t>::max());
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
    if (wayland_.fractionalScale() != nullptr) {
        // The buffer scale stays 1: the viewport alone maps the buffer onto the surface.
        viewport_ = wp_viewporter_get_viewport(wayland_.viewporter(), surface_);
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(
            wayland_.fractionalScale(), surface_);
        static const wp_fractional_scale_v1_listener kScale{&PreferredScale};
        wp_fractional_scale_v1_add_listener(fractional_, &kScale, this);
    } else {
        wl_surface_set_buffer_scale(surface_, std::max(outputScale, 1));
    }
}

// The objects made for the surface go before the surface itself. A frame callback still pending is
// destroyed too, so that it cannot fire with a dangling this.
Surface::~Surface() {
    if (frame_ != nullptr) {
        wl_callback_destroy(frame_);
    }
    if (fractional_ != nullptr) {
        wp_fractional_scale_v1_destroy(fractional_);
    }
    if (viewport_ != nullptr) {
        wp_viewport_destroy(viewport_);
    }
    wl_surface_destroy(surface_);
}

// At scale 150, which is 1.25, 1002 units are 1252.5 pixels: (150300 + 60) / 120 gives 1253. The
// product is 64-bit, and a result too large for 32 bits is clamped.
std::int32_t Surface::Pixels(std::int32_t units) const noexcept {
    // An integer scale rounds nothing away; a fractional one rounds half a pixel up.
    const std::int64_t pixels = (std::int64_t{units} * scale_ + kScaleUnit / 2) / kScaleUnit;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(pixels, std::numeric_limits<std::int32_t>::max()));
}

void Surface::Size(std::int32_t width, std::int32_t height) noexcept {
    width_ = width;
    height_ = height;
    sized_ = true;
}

// The role and its listeners must be set up before this call, since the size arrives through them
// during the round trips. A close ends the loop as well, so a surface that never gets a size does
// not wait for ever.
void Surface::WaitForSize() {
    wl_surface_commit(surface_);
    while (!sized_ && !closed_) {
        if (wl_display_roundtrip(wayland_.display()) < 0) {
            throw DisplayError(core::kFailed, reports::WaylandCompositorLost());
        }
    }
    if (closed_ || width_ <= 0 || height_ <= 0) {
        throw DisplayError(core::kFailed, reports::WindowHasNoArea(width(), height()));
    }
}

// Only the factor changes here: width() and height() give the new pixel size from now on, while
// the viewport's destination stays as it is. A scale of 0 is ignored.
void Surface::PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    if (scale > 0) {
        static_cast<Surface*>(data)->scale_ = scale;
    }
}

void Surface::FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto& self = *static_cast<Surface*>(data);
    // The callback fires once; clearing frame_ keeps the destructor from destroying it again.
    wl_callback_destroy(callback);
    self.frame_ = nullptr;
    self.frameDue_ = true;
}

void Surface::Show(wl_buffer* buffer, std::span<const Rect> parts) {
    static const wl_callback_listener kFrame{&FrameDone};
    // The callback request belongs to the commit that follows it, so it has to come before
    // wl_surface_commit. It replaces frame_, so the previous callback must have fired by now.
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &kFrame, this);
    frameDue_ = false;
    if (viewport_ != nullptr && width_ > 0 && height_ > 0 &&
        (width_ != shownWidth_ || height_ != shownHeight_)) {
        wp_viewport_set_destination(viewport_, width_, height_);
        shownWidth_ = width_;
        shownHeight_ = height_;
    }
    wl_surface_attach(surface_, buffer, 0, 0);
    if (parts.empty()) {
        wl_surface_damage_buffer(surface_, 0, 0, width(), height());
    }
    for (const Rect& part : parts) {
        // Damage is counted in buffer pixels, not surface units, and takes a width and height
        // where Rect holds edges.
        wl_surface_damage_buffer(surface_, part.left, part.top, part.right - part.left,
                                 part.bottom - part.top);
    }
    wl_surface_commit(surface_);
}

}  // namespace screen::wayland
