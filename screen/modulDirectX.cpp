/*
 * Takes over the display and gives it back. InitDisplay builds a chain in which each object comes
 * from the one before: root, display object, primary surface, back surface. The public pointers
 * hold that chain between calls, and CloseDisplay goes through DirectDrawObject, so it must follow
 * an InitDisplay that got at least that far.
 */
#include "screen/modulDirectX.h"

#include <limits>
#include <stdexcept>

#include "screen/Reports.h"
#include "screen/Rounding.h"

namespace screen {

std::int32_t modulDirectX::PixelsFromTwips(float twips, float twipsPerPixel) {
    const std::int32_t perPixel = RoundToInt32(twipsPerPixel);
    // Tested after rounding, so 0.4 twips per pixel counts as zero too. With 15 per pixel, 28800
    // twips give 1920 pixels.
    if (perPixel == 0) {
        throw std::domain_error(reports::ZeroTwipsPerPixel());
    }
    const std::int32_t whole = RoundToInt32(twips);
    // The one quotient of two 32-bit numbers that does not fit 32 bits.
    if (whole == std::numeric_limits<std::int32_t>::min() && perPixel == -1) {
        throw std::overflow_error(reports::ScreenMeasureOverflow());
    }
    return whole / perPixel;
}

void modulDirectX::InitDisplay(WindowHandle hWnd, const Font& font) {
    DirectXRoot = platform_.CreateDirectX();
    DirectDrawObject = DirectXRoot->DirectDrawCreate(u"");
    // Exclusive full-screen access comes first, since DirectDraw demands it for a flipping primary
    // surface.
    DirectDrawObject->SetCooperativeLevel(hWnd,
                                          DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX | DDSCL_EXCLUSIVE);

    const ScreenMetrics screen = platform_.Screen();
    const std::int32_t height = PixelsFromTwips(screen.Height, screen.TwipsPerPixelY);
    const std::int32_t width = PixelsFromTwips(screen.Width, screen.TwipsPerPixelX);
    DirectDrawObject->SetDisplayMode(width, height, 32, 0, 0);

    SurfaceDesc request;
    request.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT | DDSD_CKSRCBLT;
    request.backBufferCount = 1;
    // Low and high are equal, so the key range holds a single colour.
    request.srcBltKey = {0xFFFFFF, 0xFFFFFF};
    request.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    PrimarySurface = DirectDrawObject->CreateSurface(request);

    SurfaceCaps backBuffer;
    backBuffer.caps = DDSCAPS_BACKBUFFER;
    BackSurface = PrimarySurface->GetAttachedSurface(backBuffer);

    // Blackened before the flip, so that the first picture shown is not whatever the new surface
    // held.
    ClearSurface(*BackSurface);
    PrimarySurface->Flip(*BackSurface, DDFLIP_WAIT);
    BackSurface->SetFont(font);
}

void modulDirectX::ClearSurface(Surface& surface) {
    constexpr Colour black = 0;
    SurfaceDesc info;
    surface.GetSurfaceDesc(info);
    surface.BltColorFill(Rect{0, 0, info.width, info.height}, black);
}

void modulDirectX::CloseDisplay(WindowHandle hWnd) {
    DirectDrawObject->RestoreDisplayMode();
    DirectDrawObject->SetCooperativeLevel(hWnd, DDSCL_NORMAL);
    PrimarySurface.reset();
    BackSurface.reset();
    DirectXRoot.reset();
    DirectDrawObject.reset();
}

}  // namespace screen
