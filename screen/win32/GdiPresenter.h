// Frames shown in a window through GDI: one DIB section that the band composer writes into and
// that the changed bands are copied from to the window, paced by the compositor's passes or by
// a timer at the monitor's rate. GDI copies before BitBlt returns, so one image serves every
// frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "screen/core/Presenter.h"
#include "screen/win32/DibImage.h"
#include "screen/win32/RefreshWait.h"
#include "screen/win32/Win32Window.h"

namespace screen::win32 {

class GdiPresenter final : public core::Presenter {
public:
    explicit GdiPresenter(Win32Window& window);
    GdiPresenter(const GdiPresenter&) = delete;
    GdiPresenter& operator=(const GdiPresenter&) = delete;

    // Takes the window's DC; throws DisplayError when the window has none.
    void Prepare() override;
    core::PixelSize WindowSize() const override { return window_.ClientSize(); }
    // The window shows, and the session's screen can be seen.
    bool Seen(std::int64_t now) override;
    // Waits for the refresh; a frame that nobody sees waits kUnseenStep at least.
    void WaitUntil(std::int64_t deadline) override;
    bool TakeExposure() override { return window_.TakeExposure(); }

    Image Acquire(std::int32_t width, std::int32_t height) override;
    void Present() override;
    void Present(std::span<const Rect> parts) override;
    // 0x00RRGGBB.
    std::uint32_t MapColour(Colour colour) const noexcept override {
        return DibImage::Pixel(colour);
    }

    static constexpr std::int64_t kUnseenStep = 250'000'000;

private:
    Win32Window& window_;
    RefreshWait wait_;
    HDC dc_ = nullptr;
    std::unique_ptr<DibImage> image_;
    bool acquired_ = false;
    bool seen_ = false;
};

}  // namespace screen::win32
