// The display and window platform on X11, over Xlib alone. The layer's own X connection makes
// the program's own full-screen window, reads its keys and shows every frame that screen/core's
// flipping chain composes; screen/posix's fontconfig and FreeType give the text. In hosted mode
// the frames go into a window that a screen-saver daemon hands over instead.
#pragma once

#include <memory>

#include "screen/platform.h"

namespace screen::core {
class Display;
class OutputWindow;
}  // namespace screen::core

namespace screen::x11 {

class XConnection;

class X11Platform final : public Platform {
public:
    struct Options {
        // Flip with DDFLIP_WAIT waits for the next refresh (60 Hz where the display gives
        // none). Off, it shows the frame at once, for measuring what a frame costs.
        bool paceFlips = true;
        // Draws into a window of another program instead of taking the screen: the window
        // with this id, or the root window for 0.
        bool hosted = false;
        unsigned long hostWindow = 0;
    };

    // Opens the display and the window (hidden, borderless, out of the task bar, titled
    // "Tavrel", the size of the desktop), or takes the host window. Throws DisplayError (a
    // ServerUnreachable when the X server cannot be talked to), and AlreadyShowing for a second
    // standalone screen saver on one display.
    X11Platform();
    explicit X11Platform(Options options);
    // Gives the desktop back, shows the pointer and closes the window and the connection.
    ~X11Platform() override;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    // The window whose handle the display objects take. Its Width, Height, Left and Top are in
    // twips, like the screen metrics.
    Window& MainWindow();
    bool hosted() const noexcept { return hosted_; }

    std::shared_ptr<DirectX> CreateDirectX() override;
    // The screen's size in twips at the logical DPI of 96, with whole twips per pixel so that
    // the metrics give back the size in pixels exactly. The screen is the bounding box of every
    // monitor, or the host window.
    ScreenMetrics Screen() override;
    // The window must be MainWindow(). HWND_TOPMOST keeps it above other windows and HWND_TOP
    // raises it; HWND_BOTTOM is refused, and so is every change to a host window.
    std::int32_t SetWindowPos(WindowHandle hWnd, WindowHandle insertAfter, std::int32_t x,
                              std::int32_t y, std::int32_t cx, std::int32_t cy,
                              std::uint32_t flags) override;
    // A counter as in Windows: the pointer shows while it is 0 or more. It starts at 0.
    std::int32_t ShowCursor(bool show) override;

private:
    bool hosted_ = false;
    std::unique_ptr<XConnection> x_;
    std::unique_ptr<core::OutputWindow> window_;
    std::shared_ptr<core::Display> display_;
};

}  // namespace screen::x11
