// What the rain's surface on one output is whatever its role: its size as the compositor gives
// it, the buffer's size in the output's own pixels, and the frames shown on it, each asked for by
// a frame callback. Where the compositor offers fractional scale and a viewporter, the buffer has
// the output's fractional scale and a viewport shows it at the surface's size; otherwise it has
// the output's integer scale as the surface's buffer scale.
#pragma once

#include <cstdint>
#include <span>

#include "screen/platform.h"

struct wl_buffer;
struct wl_callback;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;

namespace screen::wayland {

class WaylandConnection;

class Surface {
public:
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // The buffer's size in pixels.
    std::int32_t width() const noexcept { return Pixels(width_); }
    std::int32_t height() const noexcept { return Pixels(height_); }
    // The compositor took the surface away (its output went, or it was told to).
    bool closed() const noexcept { return closed_; }
    // Whether the compositor has asked for a frame since the last Show; true before the first.
    bool frameDue() const noexcept { return frameDue_; }
    wl_surface* surface() const noexcept { return surface_; }

    // Shows buffer with only parts of it damaged (all of it for none) and asks for the next
    // frame callback.
    void Show(wl_buffer* buffer, std::span<const Rect> parts);

protected:
    // outputScale is the output's integer scale, used as it is without fractional scale and as
    // the fractional scale until the compositor says another.
    Surface(WaylandConnection& wayland, std::int32_t outputScale);

    // The compositor's size for the surface, in units of the surface's size.
    void Size(std::int32_t width, std::int32_t height) noexcept;
    void Close() noexcept { closed_ = true; }
    // Commits the surface, with no buffer, so that the compositor sends its first size, and
    // waits for that. Throws DisplayError when the connection is lost, the surface is closed
    // meanwhile or the size has no pixel.
    void WaitForSize();

    WaylandConnection& wayland_;
    wl_surface* surface_ = nullptr;

private:
    // Scale is in 120ths, as the compositor sends it; sizes are rounded half away from zero.
    static constexpr std::int64_t kScaleUnit = 120;

    static void PreferredScale(void* data, wp_fractional_scale_v1* fractional, std::uint32_t scale);
    static void FrameDone(void* data, wl_callback* callback, std::uint32_t time);
    std::int32_t Pixels(std::int32_t units) const noexcept;

    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    wl_callback* frame_ = nullptr;
    std::int64_t scale_;      // in kScaleUnit a pixel
    std::int32_t width_ = 0;  // in the units of the surface's size
    std::int32_t height_ = 0;
    // The viewport's destination last sent: it changes only with the surface's size.
    std::int32_t shownWidth_ = 0;
    std::int32_t shownHeight_ = 0;
    bool sized_ = false;
    bool closed_ = false;
    bool frameDue_ = true;
};

}  // namespace screen::wayland
