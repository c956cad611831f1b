// The state that the display objects and the surfaces share: the window drawn into, the
// cooperative level it holds, the presenter that shows frames in it, the two buffers of the
// flipping chain, the pointer, the frame pacing and the fonts. A platform gives the window, the
// presenter and the glyphs; the chain on top of them is the same on every platform.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/core/FrameComposer.h"
#include "screen/core/FramePacer.h"
#include "screen/core/GlyphSet.h"
#include "screen/core/OutputWindow.h"
#include "screen/core/Presenter.h"
#include "screen/core/WindowDamage.h"
#include "screen/platform.h"

namespace screen::core {

class Display {
public:
    // Draws into window through presenter, with the glyphs of fonts.
    Display(OutputWindow& window, std::unique_ptr<Presenter> presenter,
            std::unique_ptr<GlyphSource> fonts, bool paceFlips, std::int32_t twipsPerPixel);
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool Owns(WindowHandle hWnd) const noexcept { return open_ && hWnd == window_.handle(); }
    std::int32_t twipsPerPixel() const noexcept { return twipsPerPixel_; }
    PixelSize ScreenSize() const { return window_.ScreenSize(); }

    void SetCooperativeLevel(WindowHandle hWnd, std::int32_t flags);
    bool exclusive() const noexcept { return exclusive_; }
    // Only the screen's own size at 32 bits a pixel: Tavrel never changes the display's mode.
    void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                        std::int32_t refreshRate);
    void RestoreDisplayMode() const;

    // Prepares the presenter and makes its first image, so that a window that cannot be drawn into
    // fails when the surfaces are made rather than at the first frame.
    void Prepare();
    // The size of the surfaces: the window's, as last reported.
    PixelSize SurfaceSize();
    // The back buffer, as a record of what was drawn into it; its pixels are written into an
    // image only when it is shown.
    FrameComposer& BackBuffer();
    // The pixel value of a colour 0x00BBGGRR in the window's format.
    std::uint32_t MapColour(Colour colour) const noexcept { return presenter_->MapColour(colour); }
    // Shows the back buffer, at the next refresh when paced, and makes the other buffer the
    // back buffer. While nobody can see the window the frame is neither composed nor shown,
    // and the flip waits for the refresh all the same.
    void Present(bool wait);

    GlyphSource& fonts() noexcept { return *fonts_; }
    std::int32_t ShowCursor(bool show) noexcept;

    // The display objects fail from then on.
    void Close() noexcept { open_ = false; }

private:
    void Check() const;
    Presenter::Image Acquire();
    Presenter::Image Compose();

    OutputWindow& window_;
    std::int32_t twipsPerPixel_;
    bool paceFlips_;
    bool open_ = true;
    bool exclusive_ = false;
    std::int32_t cursorCounter_ = 0;

    FramePacer pacer_;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<GlyphSource> fonts_;
    WindowDamage damage_;
    std::vector<Rect> parts_;
    // The chain's two buffers: after a flip the back buffer holds what it held before the
    // last one, whether the presenter has two images to show them in or only one.
    FrameComposer buffers_[2];
    int back_ = 0;
    // Per image, the buffer last composed into it, or -1 when no buffer knows what it holds.
    int composedBy_[FrameComposer::kSlots] = {-1, -1};
};

std::shared_ptr<DirectX> CreateDirectX(std::shared_ptr<Display> display);

// The metrics of a screen of that many pixels at the display's whole twips per pixel, which
// give back the size in pixels exactly.
inline ScreenMetrics MetricsOf(PixelSize screen, std::int32_t twipsPerPixel) {
    const auto twips = static_cast<float>(twipsPerPixel);
    return {static_cast<float>(screen.width) * twips, static_cast<float>(screen.height) * twips,
            twips, twips};
}

// Twips per pixel at the layer's logical DPI of 96: whole, so that the screen metrics give back
// the pixel size exactly.
inline constexpr std::int32_t kTwipsPerPixel = 1440 / 96;

}  // namespace screen::core
