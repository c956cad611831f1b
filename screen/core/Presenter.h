// How a platform shows the flipping chain's frames in its window: images in memory that the chain
// composes each frame into and that are then sent to the window, whole or in parts, and what the
// window system says of the window in the meantime. Everything above it is the same on every
// platform, so a new one writes a presenter, not a display.
#pragma once

#include <cstdint>
#include <span>

#include "screen/core/OutputWindow.h"
#include "screen/platform.h"

namespace screen::core {

class Presenter {
public:
    virtual ~Presenter() = default;

    struct Image {
        std::uint32_t* pixels = nullptr;
        std::int32_t pitch = 0;  // bytes
        std::int32_t width = 0;
        std::int32_t height = 0;
        int slot = 0;
        // Made since the last call: its pixels hold anything.
        bool fresh = false;
        // The bits of a pixel beyond its colour that must be set: a depth-32 window's alpha.
        std::uint32_t opaque = 0;
    };

    // Makes what showing frames needs, once: a window that cannot be drawn into throws
    // DisplayError here.
    virtual void Prepare() = 0;
    // The size of the window drawn into, as the window system last reported it.
    virtual PixelSize WindowSize() const = 0;
    // Whether anyone can see the frames: the window shows, and the screen is not blanked. now
    // is FramePacer::Now().
    virtual bool Seen(std::int64_t now) = 0;
    // Waits until the deadline (FramePacer::Now()'s clock), taking the window system's events
    // meanwhile; returns early when a stop of the program is asked for.
    virtual void WaitUntil(std::int64_t deadline) = 0;
    // Takes the events that came in, and returns whether what the window showed was lost since
    // the last call (an exposure left anything in it).
    virtual bool TakeExposure() = 0;

    // The image that the next frame goes into, at the given size, once the window system has
    // finished reading it. Throws DisplayError when no image of that size can be made.
    virtual Image Acquire(std::int32_t width, std::int32_t height) = 0;
    // Sends the image last acquired to the window and moves on to the next one.
    virtual void Present() = 0;
    // Sends only parts of it, the window showing what the rest holds already.
    virtual void Present(std::span<const Rect> parts) = 0;
    // The pixel value of a colour 0x00BBGGRR in the window's format.
    virtual std::uint32_t MapColour(Colour colour) const noexcept = 0;
};

}  // namespace screen::core
