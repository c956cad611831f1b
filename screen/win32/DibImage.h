// A frame in memory that GDI can copy to a window: a 32-bit top-down DIB section, its pixels
// 0x00RRGGBB words that the band composer writes directly, selected into a memory DC of its own.
#pragma once

#include <cstdint>
#include <span>

#include "screen/win32/Win32Api.h"

namespace screen::win32 {

class DibImage {
public:
    // Throws DisplayError when GDI cannot make an image of that size.
    DibImage(std::int32_t width, std::int32_t height);
    ~DibImage();
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;

    std::uint32_t* pixels() const noexcept { return pixels_; }
    std::int32_t pitch() const noexcept { return width_ * 4; }
    std::int32_t width() const noexcept { return width_; }
    std::int32_t height() const noexcept { return height_; }
    HDC dc() const noexcept { return dc_; }

    // Waits until GDI has done with the pixels: it may batch the calls that read them.
    static void Settle() noexcept;
    // Copies the parts of the image to the same places of target, clipped to the image; returns
    // false when GDI refused a copy (the window gone, say).
    bool Put(HDC target, std::span<const Rect> parts) const noexcept;

    // A colour 0x00BBGGRR as a pixel of the image.
    static constexpr std::uint32_t Pixel(Colour colour) noexcept {
        const auto value = static_cast<std::uint32_t>(colour);
        return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
};

}  // namespace screen::win32
