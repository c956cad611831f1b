// The display and window platform that the rain draws through.
//
// These interfaces carry exactly the operations the screen saver needs of a full-screen
// display driver and of the window system: a root object that opens the display, the display
// object with its cooperative level and mode, a flipping chain of two surfaces, drawing on a
// surface, and the window system's placement, pointer and screen metrics. Each platform
// implements them in a folder of its own, screen/x11 for X11, over what they all share:
// screen/core, the flipping chain that a platform feeds through core::Presenter, and, on POSIX
// systems, screen/posix, the fontconfig/FreeType glyphs and the stop signals. Tests put a
// recording fake in their place.
//
// Every operation that can fail throws DisplayError and leaves what it did before the failing
// call in place. Counted references are std::shared_ptr: storing a new one releases the old.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace screen {

// 0x00BBGGRR: red + green * 256 + blue * 65536.
using Colour = std::int32_t;
using WindowHandle = std::uint32_t;

// Cooperative levels.
inline constexpr std::int32_t DDSCL_FULLSCREEN = 0x1;
inline constexpr std::int32_t DDSCL_NORMAL = 0x8;
inline constexpr std::int32_t DDSCL_EXCLUSIVE = 0x10;
inline constexpr std::int32_t DDSCL_ALLOWMODEX = 0x40;

// Which fields of a SurfaceDesc a request fills.
inline constexpr std::int32_t DDSD_CAPS = 0x1;
inline constexpr std::int32_t DDSD_BACKBUFFERCOUNT = 0x20;
inline constexpr std::int32_t DDSD_CKSRCBLT = 0x10000;

// Surface capabilities.
inline constexpr std::int32_t DDSCAPS_BACKBUFFER = 0x4;
inline constexpr std::int32_t DDSCAPS_COMPLEX = 0x8;
inline constexpr std::int32_t DDSCAPS_FLIP = 0x10;
inline constexpr std::int32_t DDSCAPS_PRIMARYSURFACE = 0x200;

// Flip waits for the display instead of failing while it is busy.
inline constexpr std::int32_t DDFLIP_WAIT = 0x1;

// The z-order places SetWindowPos accepts, and its flags.
inline constexpr WindowHandle HWND_TOP = 0;
inline constexpr WindowHandle HWND_BOTTOM = 1;
inline constexpr WindowHandle HWND_TOPMOST = static_cast<WindowHandle>(-1);
inline constexpr std::uint32_t SWP_NOSIZE = 0x1;
inline constexpr std::uint32_t SWP_NOMOVE = 0x2;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x10;

// A platform failure: the result code of the failing call and the platform's own words.
class DisplayError : public std::runtime_error {
public:
    DisplayError(std::int32_t code, const std::string& what)
        : std::runtime_error(what), code_(code) {}
    std::int32_t code() const noexcept { return code_; }

private:
    std::int32_t code_;
};

// Thrown when another Tavrel already rains over the whole screen of this display: the screen
// saver that was asked for is showing, so the program has nothing to do.
class AlreadyShowing final : public std::exception {
public:
    const char* what() const noexcept override { return "Tavrel already shows on this display."; }
};

struct ColourKey {
    std::int32_t low = 0;
    std::int32_t high = 0;
};

struct SurfaceCaps {
    std::int32_t caps = 0;
    std::int32_t caps2 = 0;
    std::int32_t caps3 = 0;
    std::int32_t caps4 = 0;
};

// A surface request, and what GetSurfaceDesc reports of a surface.
struct SurfaceDesc {
    std::int32_t flags = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t backBufferCount = 0;
    ColourKey srcBltKey;
    SurfaceCaps caps;
};

// Right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const Rect&) const = default;
};

// A font as the window holds it: a family name and a size in points.
struct Font {
    std::string Name;
    float Size = 0;  // points
    std::int16_t Weight = 400;
    std::int16_t Charset = 0;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
};

class Surface {
public:
    virtual ~Surface() = default;

    // Shows what was drawn into target at the display's next refresh; with DDFLIP_WAIT it
    // blocks until then.
    virtual void Flip(Surface& target, std::int32_t flags) = 0;
    virtual std::shared_ptr<Surface> GetAttachedSurface(const SurfaceCaps& caps) = 0;
    virtual void GetSurfaceDesc(SurfaceDesc& desc) = 0;
    // Returns a status code; the fill is best effort and never throws.
    virtual std::int32_t BltColorFill(const Rect& rect, Colour colour) = 0;
    virtual void SetFont(const Font& font) = 0;
    virtual void SetForeColor(Colour colour) = 0;
    // Draws text with a transparent background, its top-left corner at (x, y), in the font
    // and colour last set. Each character stands for its Windows-1251 code in the font.
    virtual void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text,
                          bool unused) = 0;
};

class DirectDraw {
public:
    virtual ~DirectDraw() = default;

    virtual void SetCooperativeLevel(WindowHandle hWnd, std::int32_t flags) = 0;
    virtual void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                                std::int32_t refreshRate, std::int32_t flags) = 0;
    virtual std::shared_ptr<Surface> CreateSurface(const SurfaceDesc& request) = 0;
    virtual void RestoreDisplayMode() = 0;
};

class DirectX {
public:
    virtual ~DirectX() = default;

    // The empty device name selects the default display device.
    virtual std::shared_ptr<DirectDraw> DirectDrawCreate(std::u16string_view device) = 0;
};

// The screen's size and resolution as the window system reports them (1 twip = 1/1440 inch).
struct ScreenMetrics {
    float Width = 0;   // twips
    float Height = 0;  // twips
    float TwipsPerPixelX = 0;
    float TwipsPerPixelY = 0;
};

// What the window system offers besides the window itself.
class Platform {
public:
    virtual ~Platform() = default;

    virtual std::shared_ptr<DirectX> CreateDirectX() = 0;
    virtual ScreenMetrics Screen() = 0;
    // Returns nonzero when the window was placed; never throws.
    virtual std::int32_t SetWindowPos(WindowHandle hWnd, WindowHandle insertAfter, std::int32_t x,
                                      std::int32_t y, std::int32_t cx, std::int32_t cy,
                                      std::uint32_t flags) = 0;
    // Returns the display counter after the call; never throws.
    virtual std::int32_t ShowCursor(bool show) = 0;
};

// A window's placement properties as ShowWin reads and writes them.
class PlacedWindow {
public:
    virtual ~PlacedWindow() = default;

    virtual float Width() const = 0;
    virtual float Height() const = 0;
    virtual void SetWidth(float width) = 0;
    virtual void SetHeight(float height) = 0;
    virtual WindowHandle HWND() const = 0;
    virtual float Left() const = 0;
    virtual float Top() const = 0;
};

// What a window delivers while its pending events run.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;

    virtual void KeyDown(std::int32_t keyCode, std::int32_t shift) = 0;
    virtual void Unload(std::int32_t& cancel) = 0;
    // The screen changed its size: a window that another program owns was resized.
    virtual void Resize() {}
};

// The program's one top-level window.
class Window : public PlacedWindow {
public:
    virtual void Show() = 0;
    // Runs the pending events, delivering key presses and close requests to events.
    virtual void DoEvents(WindowEvents& events) = 0;
    // Ends the program at once: no destructor, handler or frame runs after it.
    [[noreturn]] virtual void EndProgram() = 0;
};

}  // namespace screen
