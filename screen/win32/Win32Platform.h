// The display and window platform on Windows, over Win32 and GDI. The screen saver's own window
// covers every monitor, or a child window fills the preview of the Screen Saver Settings
// dialog; the frames that screen/core's flipping chain composes go to it from a DIB section, and
// GDI rasterises the Symbol font's glyphs.
#pragma once

#include <memory>

#include "screen/win32/Win32Api.h"

namespace screen::core {
class Display;
}  // namespace screen::core

namespace screen::win32 {

class SingleScreenSaver;
class Win32Window;

class Win32Platform final : public Platform {
public:
    struct Options {
        // Flip with DDFLIP_WAIT waits for the next refresh. Off, it shows the frame at once, for
        // measuring what a frame costs.
        bool paceFlips = true;
        // The preview's window, which the child fills; null for the screen saver over the whole
        // screen.
        ::HWND previewParent = nullptr;
    };

    // Makes the window (hidden, borderless, titled "Tavrel", the size of the virtual screen),
    // or the preview's child. Throws DisplayError, and AlreadyShowing for a second screen saver
    // in the session.
    explicit Win32Platform(Options options);
    // Gives the desktop back, shows the pointer and destroys the window.
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    // The window whose handle the display objects take. Its Width, Height, Left and Top are in
    // twips, like the screen metrics.
    Window& MainWindow();
    bool preview() const noexcept { return preview_; }

    std::shared_ptr<DirectX> CreateDirectX() override;
    // The size in twips at the logical DPI of 96, with whole twips per pixel so that the
    // metrics give back the size in pixels exactly: the virtual screen, or the preview.
    ScreenMetrics Screen() override;
    // The window must be MainWindow(). HWND_TOPMOST keeps it above other windows and HWND_TOP
    // raises it; HWND_BOTTOM is refused, and so is every change to the preview.
    std::int32_t SetWindowPos(WindowHandle hWnd, WindowHandle insertAfter, std::int32_t x,
                              std::int32_t y, std::int32_t cx, std::int32_t cy,
                              std::uint32_t flags) override;
    // A counter as in Windows: the pointer shows while it is 0 or more. It starts at 0.
    std::int32_t ShowCursor(bool show) override;

private:
    bool preview_;
    std::unique_ptr<SingleScreenSaver> single_;
    std::unique_ptr<Win32Window> window_;
    std::shared_ptr<core::Display> display_;
};

}  // namespace screen::win32
