#include "screen/wayland/WaylandPresenter.h"

#include <algorithm>
#include <cstdint>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/posix/StopSignals.h"

namespace screen::wayland {

namespace {

// What one more damage rectangle costs a compositor, in pixels it copies in the same time: on
// headless sway drawing with pixman, about 4.5 microseconds against 0.16 nanoseconds a pixel,
// with hundreds of rectangles at 4K, whose count slows the handling of each. The parts that suit
// the X server's cheap put requests are far too many here.
constexpr std::int64_t kPixelsPerRectangle = 28000;

std::int64_t Area(const Rect& rect) {
    return std::int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
}

}  // namespace

WaylandPresenter::WaylandPresenter(WaylandWindow& window)
    : window_(window), buffers_(window.wayland()) {}

core::PixelSize WaylandPresenter::WindowSize() const {
    return {window_.surface().width(), window_.surface().height()};
}

bool WaylandPresenter::Seen(std::int64_t) {
    return !window_.closed();
}

void WaylandPresenter::WaitUntil(std::int64_t) {
    Surface& surface = window_.surface();
    WaylandConnection& wayland = window_.wayland();
    while (!surface.frameDue() && !window_.closed() && !wayland.seat().keyPressed() &&
           !posix::StopRequested()) {
        if (!wayland.Wait(posix::StopSignalFd(), -1)) {
            throw DisplayError(core::kFailed, reports::WaylandCompositorLost());
        }
    }
}

core::Presenter::Image WaylandPresenter::Acquire(std::int32_t width, std::int32_t height) {
    WaylandConnection& wayland = window_.wayland();
    int slot = buffers_.Acquire(width, height);
    const bool fresh = buffers_.fresh();
    // The compositor releases a buffer once it has taken in a newer one.
    while (slot < 0) {
        if (!wayland.Wait(posix::StopSignalFd(), -1)) {
            throw DisplayError(core::kFailed, reports::WaylandCompositorLost());
        }
        slot = buffers_.Acquire(width, height);
    }
    acquired_ = slot;
    return {buffers_[slot].pixels, buffers_.pitch(), width, height, slot, fresh, 0};
}

void WaylandPresenter::Present(std::span<const Rect> parts) {
    if (acquired_ < 0) {
        return;
    }
    // The one rectangle around the parts where it costs the compositor less than they would.
    Rect around = parts.empty() ? Rect{} : parts.front();
    std::int64_t cost = 0;
    for (const Rect& part : parts) {
        around = {std::min(around.left, part.left), std::min(around.top, part.top),
                  std::max(around.right, part.right), std::max(around.bottom, part.bottom)};
        cost += Area(part) + kPixelsPerRectangle;
    }
    if (!parts.empty() && cost >= Area(around) + kPixelsPerRectangle) {
        parts = {&around, 1};
    }
    ShmBuffers::Buffer& buffer = buffers_[acquired_];
    buffer.busy = true;
    window_.surface().Show(buffer.buffer, parts);
    acquired_ = -1;
    if (!window_.wayland().Dispatch()) {
        throw DisplayError(core::kFailed, reports::WaylandCompositorLost());
    }
}

std::uint32_t WaylandPresenter::MapColour(Colour colour) const noexcept {
    const auto value = static_cast<std::uint32_t>(colour);
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

}  // namespace screen::wayland
