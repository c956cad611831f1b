#include "screen/win32/GdiPresenter.h"

#include <algorithm>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/core/FramePacer.h"

namespace screen::win32 {

GdiPresenter::GdiPresenter(Win32Window& window) : window_(window) {}

void GdiPresenter::Prepare() {
    if (dc_ != nullptr) {
        return;
    }
    // The window's class keeps a DC of its own, which lives as long as the window.
    dc_ = GetDC(window_.hwnd());
    if (dc_ == nullptr) {
        throw DisplayError(core::kFailed, reports::WindowGone());
    }
}

bool GdiPresenter::Seen(std::int64_t) {
    seen_ = window_.Visible();
    return seen_;
}

void GdiPresenter::WaitUntil(std::int64_t deadline) {
    if (!seen_) {
        // Nobody sees the frames, so the rain may step slowly: the waits cost the most, as each
        // asks the system something. Input, a close request and the window's being seen again
        // are noticed at the end of the wait.
        deadline = std::max(deadline, core::FramePacer::Now() + kUnseenStep);
    }
    wait_.Until(deadline, seen_);
}

core::Presenter::Image GdiPresenter::Acquire(std::int32_t width, std::int32_t height) {
    bool fresh = false;
    if (image_ == nullptr || image_->width() != width || image_->height() != height) {
        image_.reset();
        image_ = std::make_unique<DibImage>(width, height);
        fresh = true;
    }
    DibImage::Settle();
    acquired_ = true;
    return {image_->pixels(), image_->pitch(), width, height, 0, fresh, 0};
}

void GdiPresenter::Present() {
    if (image_ == nullptr) {
        return;
    }
    const Rect whole{0, 0, image_->width(), image_->height()};
    Present({&whole, 1});
}

void GdiPresenter::Present(std::span<const Rect> parts) {
    if (!acquired_ || dc_ == nullptr) {
        return;
    }
    acquired_ = false;
    // A copy that fails because the window is going shows nothing, which is all it could do;
    // the window's end is told through its own messages.
    image_->Put(dc_, parts);
}

}  // namespace screen::win32
