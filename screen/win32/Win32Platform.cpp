#include "screen/win32/Win32Platform.h"

#include "screen/core/Display.h"
#include "screen/core/Placement.h"
#include "screen/win32/GdiGlyphs.h"
#include "screen/win32/GdiPresenter.h"
#include "screen/win32/PreviewWindow.h"
#include "screen/win32/ScreenWindow.h"
#include "screen/win32/SingleScreenSaver.h"

namespace screen::win32 {

Win32Platform::Win32Platform(Options options) : preview_(options.previewParent != nullptr) {
    // The logical DPI of a desktop at its usual scale, as on every platform: the rain's font is
    // as many points as its cells have pixels, so any other DPI would change the glyphs' size
    // against their cells.
    const std::int32_t twipsPerPixel = core::kTwipsPerPixel;
    if (preview_) {
        window_ = std::make_unique<PreviewWindow>(options.previewParent, twipsPerPixel);
    } else {
        single_ = std::make_unique<SingleScreenSaver>();
        window_ = std::make_unique<ScreenWindow>(twipsPerPixel);
    }
    auto presenter = std::make_unique<GdiPresenter>(*window_);
    display_ = std::make_shared<core::Display>(*window_, std::move(presenter),
                                               std::make_unique<GdiGlyphs>(), options.paceFlips,
                                               twipsPerPixel);
}

Win32Platform::~Win32Platform() {
    display_->Close();
    window_->GiveBack();
}

Window& Win32Platform::MainWindow() {
    return *window_;
}

std::shared_ptr<DirectX> Win32Platform::CreateDirectX() {
    return core::CreateDirectX(display_);
}

ScreenMetrics Win32Platform::Screen() {
    return core::MetricsOf(window_->ScreenSize(), display_->twipsPerPixel());
}

std::int32_t Win32Platform::SetWindowPos(WindowHandle hWnd, WindowHandle insertAfter,
                                         std::int32_t x, std::int32_t y, std::int32_t cx,
                                         std::int32_t cy, std::uint32_t flags) {
    if (preview_ || !display_->Owns(hWnd) || !core::Placeable(insertAfter, cx, cy, flags)) {
        return 0;
    }
    auto& window = static_cast<ScreenWindow&>(*window_);
    const ScreenBox box = core::Placed(window.box(), x, y, cx, cy, flags);
    window.Place(box);
    // The window stays in the topmost band in either place, as the screen saver must.
    return window.Raise() ? 1 : 0;
}

std::int32_t Win32Platform::ShowCursor(bool show) {
    return display_->ShowCursor(show);
}

}  // namespace screen::win32
