// The state that the window, the display objects and the surfaces share: the one SDL window,
// whose window surface is the pixel store of the flipping chain, the cooperative level and
// display mode it holds, the pointer, the frame pacing and the fonts.
#pragma once

#include <cstdint>
#include <memory>

#include <SDL.h>

#include "screen/platform.h"
#include "screen/sdl/ComposedFrame.h"
#include "screen/sdl/FramePacer.h"
#include "screen/sdl/SymbolGlyphs.h"

namespace screen::sdl {

// Throws DisplayError with what failed and SDL's account of it.
[[noreturn]] void ThrowSdl(int code, const char* what);

class Display {
public:
    // Needs SDL's video subsystem running; creates the window hidden.
    explicit Display(bool paceFlips);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Throws DisplayError once the window is gone.
    SDL_Window* window() const;
    WindowHandle handle() const noexcept { return handle_; }
    bool Owns(WindowHandle hWnd) const noexcept { return window_ != nullptr && hWnd == handle_; }
    std::int32_t twipsPerPixel() const noexcept { return twipsPerPixel_; }
    SDL_DisplayMode DesktopMode() const;

    void SetCooperativeLevel(WindowHandle hWnd, std::int32_t flags);
    bool exclusive() const noexcept { return exclusive_; }
    void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                        std::int32_t refreshRate);
    void RestoreDisplayMode();

    // The window surface, which frames are composed in, and its pixel format. It is fetched
    // on every call since showing or resizing the window replaces it.
    struct Frame {
        ComposedFrame& pixels;
        const SDL_PixelFormat* format = nullptr;
    };
    Frame ComposeBuffer();
    // Shows the window surface.
    void Present(bool wait);

    FontRasteriser& fonts() noexcept { return fonts_; }
    std::int32_t ShowCursor(bool show) noexcept;

    // Puts the desktop's mode back, leaves full screen and shows the pointer; best effort.
    void GiveBack() noexcept;
    // Raises the window to the top of its band without giving it the focus.
    void Raise() noexcept;
    // Waits until the X server has carried out every request sent so far.
    void Sync() noexcept;
    // GiveBack, then destroys the window; the display objects fail from then on.
    void Close() noexcept;

private:
    void ApplyPointer() noexcept;
    void TakeOffScreen() noexcept;

    SDL_Window* window_ = nullptr;
    WindowHandle handle_ = 0;
    std::int32_t twipsPerPixel_ = 15;
    bool paceFlips_ = true;
    bool exclusive_ = false;
    bool modeChanged_ = false;
    std::int32_t cursorCounter_ = 0;
    SDL_Surface* WindowSurface();

    FramePacer pacer_;
    FontRasteriser fonts_;
    ComposedFrame composed_;
};

std::shared_ptr<DirectX> CreateDirectX(std::shared_ptr<Display> display);

// Twips per pixel for a DPI, whole so that the screen metrics give back the pixel size exactly;
// 96 DPI, the logical DPI where none is known, gives 15.
std::int32_t TwipsPerPixelForDpi(float dpi) noexcept;

}  // namespace screen::sdl
