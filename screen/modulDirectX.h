// The display for the whole run: exclusive full-screen mode at the desktop's resolution with a
// shown surface and one back surface that every frame is drawn into.
#pragma once

#include <memory>

#include "screen/platform.h"

namespace screen {

class modulDirectX {
public:
    explicit modulDirectX(Platform& platform) : platform_(platform) {}

    std::shared_ptr<DirectX> DirectXRoot;
    std::shared_ptr<DirectDraw> DirectDrawObject;
    std::shared_ptr<Surface> PrimarySurface;
    std::shared_ptr<Surface> BackSurface;

    // Takes the display for hWnd at the desktop's size and 32 bits a pixel, shows a black
    // screen and gives font to BackSurface. Throws DisplayError at the first failing step and
    // keeps what the earlier steps built.
    void InitDisplay(WindowHandle hWnd, const Font& font);

    // Fills the whole of surface with black. Throws DisplayError when its size cannot be read.
    void ClearSurface(Surface& surface);

    // Restores the desktop's display mode, gives up exclusive mode and releases the four
    // objects. Throws DisplayError when the platform refuses.
    void CloseDisplay(WindowHandle hWnd);

    // The display size in pixels that the screen metrics give: twips over twips per pixel,
    // each rounded halves to even, divided dropping the remainder. Throws std::domain_error for
    // 0 twips per pixel and std::overflow_error when a number does not fit 32 bits.
    static std::int32_t PixelsFromTwips(float twips, float twipsPerPixel);

private:
    Platform& platform_;
};

}  // namespace screen
