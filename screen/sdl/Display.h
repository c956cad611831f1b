// The state that the display objects and the surfaces share: the window drawn into, the
// cooperative level it holds, the presenter that shows frames in it, the images frames are
// composed in, the pointer, the frame pacing and the fonts.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/platform.h"
#include "screen/sdl/ComposedFrame.h"
#include "screen/sdl/FramePacer.h"
#include "screen/sdl/OutputWindow.h"
#include "screen/sdl/SymbolGlyphs.h"
#include "screen/sdl/XConnection.h"
#include "screen/sdl/XPresenter.h"

namespace screen::sdl {

class Display {
public:
    Display(XConnection& x, OutputWindow& window, bool paceFlips, std::int32_t twipsPerPixel);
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

    // The image that the next frame is composed in, at the window's current size.
    struct Frame {
        ComposedFrame& pixels;
        const XPresenter* presenter = nullptr;
    };
    Frame ComposeBuffer();
    // Shows the image composed in, at the next refresh when paced.
    void Present(bool wait);

    FontRasteriser& fonts() noexcept { return fonts_; }
    std::int32_t ShowCursor(bool show) noexcept;

    // The display objects fail from then on.
    void Close() noexcept { open_ = false; }

private:
    void Check() const;
    void WaitUntil(FramePacer::Nanoseconds deadline);

    XConnection& x_;
    OutputWindow& window_;
    std::int32_t twipsPerPixel_;
    bool paceFlips_;
    bool open_ = true;
    bool exclusive_ = false;
    std::int32_t cursorCounter_ = 0;

    FramePacer pacer_;
    FontRasteriser fonts_;
    std::unique_ptr<XPresenter> presenter_;
    ComposedFrame composed_[2];
    int composing_ = 0;
};

std::shared_ptr<DirectX> CreateDirectX(std::shared_ptr<Display> display);

// Twips per pixel for a DPI, whole so that the screen metrics give back the pixel size exactly;
// 96 DPI, the logical DPI where none is known, gives 15.
std::int32_t TwipsPerPixelForDpi(float dpi) noexcept;

}  // namespace screen::sdl
