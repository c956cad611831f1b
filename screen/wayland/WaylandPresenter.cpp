/*
 * Draws into shared-memory buffers and shows them on the window's surface at the compositor's
 * pace. A frame goes through Acquire, which remembers its slot in acquired_, and then Present,
 * which sends that slot and forgets it. A wait or dispatch that fails throws DisplayError.
 */
#include "screen/wayland/WaylandPresenter.h"

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/posix/StopSignals.h"

namespace screen::wayland {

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
    // An event may concern none of these conditions, so all four are tested again after each
    // wake-up.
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
    // Taken from the first attempt: the retries below do not change what the caller is told.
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
    // With no slot acquired, as on a second Present in a row, nothing is sent.
    if (acquired_ < 0) {
        return;
    }
    ShmBuffers::Buffer& buffer = buffers_[acquired_];
    // Marked before Show and Dispatch: a later mark could overwrite a release that arrived
    // meanwhile.
    buffer.busy = true;
    window_.surface().Show(buffer.buffer, parts);
    acquired_ = -1;
    if (!window_.wayland().Dispatch()) {
        throw DisplayError(core::kFailed, reports::WaylandCompositorLost());
    }
}

std::uint32_t WaylandPresenter::MapColour(Colour colour) const noexcept {
    const auto value = static_cast<std::uint32_t>(colour);
    // Swaps red and blue and drops the top byte: 0x00112233 becomes 0x00332211.
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

}  // namespace screen::wayland
