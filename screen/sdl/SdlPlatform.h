// The display and window platform on Linux: SDL2 for the window, full screen, events and the
// pointer; fontconfig and FreeType for the text. Frames are composed in the window surface by
// the layer's own code and shown with SDL_UpdateWindowSurface, paced to the display's refresh.
#pragma once

#include <memory>
#include <string_view>

#include "screen/platform.h"

namespace screen::sdl {

class Display;
class SdlWindow;

class SdlPlatform final : public Platform {
public:
    struct Options {
        // Flip with DDFLIP_WAIT waits for the next refresh (60 Hz where the mode gives none).
        // Off, it shows the frame at once, for measuring what a frame costs.
        bool paceFlips = true;
    };

    // Starts SDL's video subsystem and creates the program's one window, hidden, borderless,
    // out of the task bar, titled "Tavrel", the size of the desktop. Throws DisplayError.
    SdlPlatform();
    explicit SdlPlatform(Options options);
    // Puts the desktop's mode back, shows the pointer and closes the window and SDL.
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // The window whose handle the display objects take. Its Width, Height, Left and Top are in
    // twips, like the screen metrics.
    Window& MainWindow();

    std::shared_ptr<DirectX> CreateDirectX() override;
    // The desktop's size in twips at the logical DPI (96 where SDL reports none), with whole
    // twips per pixel so that the metrics give back the size in pixels exactly.
    ScreenMetrics Screen() override;
    // The window must be MainWindow(). HWND_TOPMOST keeps it above other windows and HWND_TOP
    // raises it; HWND_BOTTOM is refused. Position and size change unless the flags keep them.
    std::int32_t SetWindowPos(WindowHandle hWnd, WindowHandle insertAfter, std::int32_t x,
                              std::int32_t y, std::int32_t cx, std::int32_t cy,
                              std::uint32_t flags) override;
    // A counter as in Windows: the pointer shows while it is 0 or more. It starts at 0.
    std::int32_t ShowCursor(bool show) override;

    // Reports an error that ends the program: gives the desktop back and removes the window
    // first, then writes the sentence to standard error and shows it in a message box, which
    // waits for the user. The caller then exits with status 1.
    void ReportFatalError(std::string_view sentence) noexcept;
    // The report for when no SdlPlatform could be made: standard error only.
    static void ReportFatalErrorWithoutDisplay(std::string_view sentence) noexcept;

private:
    struct Video {
        Video();
        ~Video();
        Video(const Video&) = delete;
        Video& operator=(const Video&) = delete;
    };

    Video video_;
    std::shared_ptr<Display> display_;
    std::unique_ptr<SdlWindow> window_;
};

}  // namespace screen::sdl
