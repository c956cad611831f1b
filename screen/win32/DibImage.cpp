#include "screen/win32/DibImage.h"

#include <algorithm>
#include <limits>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/win32/SystemError.h"

namespace screen::win32 {

DibImage::DibImage(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        throw DisplayError(core::kFailed, reports::WindowHasNoArea(width, height));
    }
    // The pitch is a 32-bit byte count, and the whole image must fit what GDI can address.
    if (width > std::numeric_limits<std::int32_t>::max() / 4 ||
        std::int64_t{width} * 4 * height > std::numeric_limits<std::int32_t>::max()) {
        throw DisplayError(core::kFailed, reports::OutOfMemory());
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the first row the top one, as the composer writes them.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) {
        throw DisplayError(core::kFailed,
                           reports::Failed("making a frame in memory", LastErrorMessage()));
    }
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr || bits == nullptr) {
        const std::string why = LastErrorMessage();
        DeleteDC(dc_);
        throw DisplayError(core::kFailed, reports::Failed("making a frame in memory", why));
    }
    pixels_ = static_cast<std::uint32_t*>(bits);
    previous_ = SelectObject(dc_, bitmap_);
}

DibImage::~DibImage() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

void DibImage::Settle() noexcept {
    GdiFlush();
}

bool DibImage::Put(HDC target, std::span<const Rect> parts) const noexcept {
    bool done = true;
    for (const Rect& part : parts) {
        const std::int32_t left = std::max(part.left, 0);
        const std::int32_t top = std::max(part.top, 0);
        const std::int32_t right = std::min(part.right, width_);
        const std::int32_t bottom = std::min(part.bottom, height_);
        if (left >= right || top >= bottom) {
            continue;
        }
        done =
            BitBlt(target, left, top, right - left, bottom - top, dc_, left, top, SRCCOPY) && done;
    }
    // What was batched reaches the window now, not at some later GDI call.
    GdiFlush();
    return done;
}

}  // namespace screen::win32
