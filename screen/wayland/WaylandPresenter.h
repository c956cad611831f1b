// Frames shown on the rain's surface from shared-memory buffers: the compositor asks for each frame
// with a frame callback, and no frame is drawn until it has, so an output that is off or slowed
// down costs nothing; only the bands that changed are marked as damaged.
#pragma once

#include <span>

#include "screen/core/Presenter.h"
#include "screen/wayland/ShmBuffers.h"
#include "screen/wayland/WaylandWindow.h"

namespace screen::wayland {

class WaylandPresenter final : public core::Presenter {
public:
    explicit WaylandPresenter(WaylandWindow& window);

    void Prepare() override {}
    core::PixelSize WindowSize() const override;
    bool Seen(std::int64_t now) override;
    // Waits for the compositor's frame callback rather than for the deadline: the compositor
    // knows when its output shows the next frame. A key, a closed surface or a stop ends the
    // wait early.
    void WaitUntil(std::int64_t deadline) override;
    // The compositor keeps what a surface showed.
    bool TakeExposure() override { return false; }
    Image Acquire(std::int32_t width, std::int32_t height) override;
    void Present() override { Present({}); }
    void Present(std::span<const Rect> parts) override;
    // XRGB8888: 0x00RRGGBB.
    std::uint32_t MapColour(Colour colour) const noexcept override;

private:
    WaylandWindow& window_;
    ShmBuffers buffers_;
    int acquired_ = -1;
};

}  // namespace screen::wayland
