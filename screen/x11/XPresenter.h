// Frames shown in an X window from images in memory: two shared-memory images used in turn,
// so that the next frame is composed while the X server copies the last one, or one plain
// image sent over the connection where shared memory cannot be used (a remote display, another
// IPC namespace, or a server without the extension).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <X11/Xlib.h>

#include "screen/core/OutputWindow.h"
#include "screen/core/Presenter.h"
#include "screen/platform.h"
#include "screen/x11/ScreenBlanking.h"
#include "screen/x11/XConnection.h"

namespace screen::x11 {

class XPresenter final : public core::Presenter {
public:
    // Draws into xWindow, the X window of window, which must have 32-bit pixels (depth 24 or 32,
    // true colour); Prepare throws DisplayError otherwise.
    XPresenter(XConnection& x, core::OutputWindow& window, ::Window xWindow);
    ~XPresenter() override;
    XPresenter(const XPresenter&) = delete;
    XPresenter& operator=(const XPresenter&) = delete;

    void Prepare() override;
    core::PixelSize WindowSize() const override;
    // The window shows, every window it lies in is mapped, and the server has not blanked the
    // screen.
    bool Seen(std::int64_t now) override;
    void WaitUntil(std::int64_t deadline) override;
    bool TakeExposure() override;

    Image Acquire(std::int32_t width, std::int32_t height) override;
    void Present() override;
    void Present(std::span<const Rect> parts) override;
    std::uint32_t MapColour(Colour colour) const noexcept override;

    bool shared() const noexcept { return shared_; }
    int slots() const noexcept { return shared_ ? 2 : 1; }

private:
    struct Slot;
    void MakeImages(std::int32_t width, std::int32_t height);
    void DropImages() noexcept;
    bool MakeShared(Slot& slot, std::int32_t width, std::int32_t height);
    void MakePlain(Slot& slot, std::int32_t width, std::int32_t height);
    void WaitUntilRead(Slot& slot);

    XConnection& x_;
    core::OutputWindow& output_;
    ::Window window_;
    ScreenBlanking blanking_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    int completionEvent_ = -1;
    bool shared_ = false;
    bool sharedRefused_ = false;
    std::unique_ptr<Slot> slots_[2];
    int next_ = 0;
    int acquired_ = -1;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    unsigned long redMask_ = 0;
    unsigned long greenMask_ = 0;
    unsigned long blueMask_ = 0;
    std::uint32_t opaque_ = 0;
};

}  // namespace screen::x11
