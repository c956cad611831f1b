#include "screen/sdl/Display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "ini/Windows1251.h"
#include "screen/sdl/ErrorCodes.h"

namespace screen::sdl {

void ThrowSdl(int code, const char* what) {
    throw DisplayError(code, std::string(what) + ": " + SDL_GetError());
}

std::int32_t TwipsPerPixelForDpi(float dpi) noexcept {
    if (!(dpi > 0) || !std::isfinite(dpi)) {
        dpi = 96;
    }
    const auto twips = static_cast<std::int32_t>(std::nearbyint(1440.0F / dpi));
    return twips > 0 ? twips : 1;
}

namespace {

std::int32_t QueryTwipsPerPixel() noexcept {
    float diagonal = 0;
    float horizontal = 0;
    float vertical = 0;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) != 0) {
        return TwipsPerPixelForDpi(96);
    }
    return TwipsPerPixelForDpi(horizontal);
}

}  // namespace

Display::Display(bool paceFlips)
    : twipsPerPixel_(QueryTwipsPerPixel()), paceFlips_(paceFlips), fonts_(1440.0 / twipsPerPixel_) {
    SDL_DisplayMode desktop{};
    if (const int rc = SDL_GetDesktopDisplayMode(0, &desktop); rc != 0) {
        ThrowSdl(rc, "SDL_GetDesktopDisplayMode");
    }
    window_ = SDL_CreateWindow("Tavrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desktop.w,
                               desktop.h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (window_ == nullptr) {
        ThrowSdl(-1, "SDL_CreateWindow");
    }
    handle_ = SDL_GetWindowID(window_);
    pacer_.SetRefreshRate(desktop.refresh_rate);
}

Display::~Display() {
    Close();
}

SDL_Window* Display::window() const {
    if (window_ == nullptr) {
        throw DisplayError(kFailed, "the display is closed: its window is gone");
    }
    return window_;
}

SDL_DisplayMode Display::DesktopMode() const {
    const int index = SDL_GetWindowDisplayIndex(window());
    if (index < 0) {
        ThrowSdl(index, "SDL_GetWindowDisplayIndex");
    }
    SDL_DisplayMode mode{};
    if (const int rc = SDL_GetDesktopDisplayMode(index, &mode); rc != 0) {
        ThrowSdl(rc, "SDL_GetDesktopDisplayMode");
    }
    return mode;
}

void Display::SetCooperativeLevel(WindowHandle hWnd, std::int32_t flags) {
    if (!Owns(hWnd)) {
        throw DisplayError(kInvalidArgument,
                           "SetCooperativeLevel: no window has the handle " + std::to_string(hWnd));
    }
    constexpr std::int32_t kExclusiveFullScreen = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
    if ((flags & kExclusiveFullScreen) == kExclusiveFullScreen) {
        // The window takes the whole screen when it is shown; SDL holds the request till then.
        if (const int rc = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            rc != 0) {
            ThrowSdl(rc, "SDL_SetWindowFullscreen");
        }
        exclusive_ = true;
        // Exclusive mode hides the pointer whatever the counter says; ShowCursor(true) on the
        // way out shows it again.
        SDL_ShowCursor(SDL_DISABLE);
    } else if (flags == DDSCL_NORMAL) {
        if (exclusive_) {
            // Without a window manager SDL waits 100 ms for a resize that never comes when a
            // mapped window leaves full screen; taking the window off the screen first gives
            // the desktop back at once and spares the wait.
            TakeOffScreen();
            if (const int rc = SDL_SetWindowFullscreen(window_, 0); rc != 0) {
                ThrowSdl(rc, "SDL_SetWindowFullscreen");
            }
            exclusive_ = false;
            modeChanged_ = false;
            ApplyPointer();
        }
    } else {
        throw DisplayError(kInvalidArgument,
                           "SetCooperativeLevel: unsupported flags " + std::to_string(flags));
    }
}

void Display::SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                             std::int32_t refreshRate) {
    if (!exclusive_) {
        throw DisplayError(kInvalidArgument, "SetDisplayMode: the window has no exclusive mode");
    }
    const SDL_DisplayMode desktop = DesktopMode();
    const auto fits = [&](const SDL_DisplayMode& mode) {
        return mode.w == width && mode.h == height &&
               static_cast<std::int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8 == bpp &&
               (refreshRate == 0 || mode.refresh_rate == refreshRate);
    };
    if (fits(desktop)) {
        RestoreDisplayMode();
        pacer_.SetRefreshRate(desktop.refresh_rate);
        return;
    }
    const int index = SDL_GetWindowDisplayIndex(window_);
    const int count = SDL_GetNumDisplayModes(index);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(index, i, &mode) != 0 || !fits(mode)) {
            continue;
        }
        if (const int rc = SDL_SetWindowDisplayMode(window_, &mode); rc != 0) {
            ThrowSdl(rc, "SDL_SetWindowDisplayMode");
        }
        if (const int rc = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN); rc != 0) {
            ThrowSdl(rc, "SDL_SetWindowFullscreen");
        }
        modeChanged_ = true;
        pacer_.SetRefreshRate(mode.refresh_rate);
        return;
    }
    throw DisplayError(kInvalidArgument, "SetDisplayMode: the display has no mode of " +
                                             std::to_string(width) + "x" + std::to_string(height) +
                                             " at " + std::to_string(bpp) + " bits a pixel");
}

void Display::RestoreDisplayMode() {
    if (!modeChanged_) {
        return;
    }
    // Full screen on the desktop's own mode: SDL switches the mode back.
    if (const int rc = SDL_SetWindowFullscreen(window(), SDL_WINDOW_FULLSCREEN_DESKTOP); rc != 0) {
        ThrowSdl(rc, "SDL_SetWindowFullscreen");
    }
    modeChanged_ = false;
    pacer_.SetRefreshRate(DesktopMode().refresh_rate);
}

SDL_Surface* Display::WindowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window());
    if (surface == nullptr) {
        ThrowSdl(-1, "SDL_GetWindowSurface");
    }
    if (surface->format->BytesPerPixel != 4) {
        throw DisplayError(kFailed, "the window surface has " +
                                        std::to_string(surface->format->BytesPerPixel) +
                                        " bytes a pixel instead of 4");
    }
    return surface;
}

Display::Frame Display::ComposeBuffer() {
    SDL_Surface* surface = WindowSurface();
    composed_.Attach(surface->pixels, surface->pitch, surface->w, surface->h);
    return {composed_, surface->format};
}

void Display::Present(bool wait) {
    SDL_Window* shown = window();
    // Showing the window or a resize replaces the surface; a frame drawn into the old one is
    // lost, which is all SDL allows.
    WindowSurface();
    if (paceFlips_) {
        if (!wait && pacer_.Busy()) {
            throw DisplayError(kStillDrawing, "Flip: the previous frame is still waiting");
        }
        pacer_.WaitForTick();
    }
    if (const int rc = SDL_UpdateWindowSurface(shown); rc != 0) {
        ThrowSdl(rc, "SDL_UpdateWindowSurface");
    }
}

std::int32_t Display::ShowCursor(bool show) noexcept {
    cursorCounter_ += show ? 1 : -1;
    ApplyPointer();
    return cursorCounter_;
}

void Display::ApplyPointer() noexcept {
    SDL_ShowCursor(cursorCounter_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

void Display::GiveBack() noexcept {
    if (window_ == nullptr) {
        return;
    }
    if (modeChanged_ || exclusive_) {
        TakeOffScreen();
        SDL_SetWindowFullscreen(window_, 0);
    }
    modeChanged_ = false;
    exclusive_ = false;
    SDL_ShowCursor(SDL_ENABLE);
}

namespace {

bool X11Handles(SDL_Window* window, SDL_SysWMinfo& info) noexcept {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
           info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void Display::Raise() noexcept {
    if (SDL_SysWMinfo info; X11Handles(window_, info)) {
        XRaiseWindow(info.info.x11.display, info.info.x11.window);
        XFlush(info.info.x11.display);
    }
}

void Display::TakeOffScreen() noexcept {
    if (SDL_SysWMinfo info; X11Handles(window_, info)) {
        XUnmapWindow(info.info.x11.display, info.info.x11.window);
        XSync(info.info.x11.display, False);
    }
}

void Display::Sync() noexcept {
    if (SDL_SysWMinfo info; X11Handles(window_, info)) {
        XSync(info.info.x11.display, False);
    }
}

void Display::Close() noexcept {
    GiveBack();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

namespace {

class ChainSurface;

// The flipping chain: both buffers live in the window surface, which SDL_UpdateWindowSurface
// copies to the screen, so a flip shows the back buffer and leaves its pixels in place.
struct Chain {
    std::shared_ptr<Display> display;
    std::weak_ptr<ChainSurface> back;
};

class ChainSurface final : public Surface {
public:
    ChainSurface(std::shared_ptr<Chain> chain, bool primary)
        : chain_(std::move(chain)), display_(*chain_->display), primary_(primary) {}

    void Flip(Surface& target, std::int32_t flags) override {
        const auto back = chain_->back.lock();
        if (!primary_ || back.get() != &target) {
            throw DisplayError(kInvalidArgument,
                               "Flip: only the primary surface flips, to its own back buffer");
        }
        display_.Present((flags & DDFLIP_WAIT) != 0);
    }

    std::shared_ptr<Surface> GetAttachedSurface(const SurfaceCaps& caps) override {
        auto back = chain_->back.lock();
        if (!primary_ || caps.caps != DDSCAPS_BACKBUFFER || back == nullptr) {
            throw DisplayError(kInvalidArgument,
                               "GetAttachedSurface: the surface has no attached back buffer");
        }
        return back;
    }

    void GetSurfaceDesc(SurfaceDesc& desc) override {
        const ComposedFrame& pixels = display_.ComposeBuffer().pixels;
        desc = {};
        desc.flags = DDSD_CAPS | kHeightField | kWidthField;
        desc.width = pixels.width();
        desc.height = pixels.height();
        desc.caps.caps = DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                         (primary_ ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_BACKBUFFER);
        if (primary_) {
            desc.flags |= DDSD_BACKBUFFERCOUNT;
            desc.backBufferCount = 1;
        }
    }

    std::int32_t BltColorFill(const Rect& rect, Colour colour) override {
        try {
            const Display::Frame frame = display_.ComposeBuffer();
            frame.pixels.Fill(rect, MapColour(frame.format, colour));
            return 0;
        } catch (const DisplayError& error) {
            return error.code();
        }
    }

    void SetFont(const Font& font) override { glyphs_ = display_.fonts().Glyphs(font); }

    void SetForeColor(Colour colour) override { foreColour_ = colour; }

    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool) override {
        if (glyphs_ == nullptr) {
            throw DisplayError(kInvalidArgument, "DrawText: no font was set on the surface");
        }
        const Display::Frame frame = display_.ComposeBuffer();
        const std::uint32_t pixel = MapColour(frame.format, foreColour_);
        std::int32_t pen = x;
        for (const char16_t ch : text) {
            const std::uint8_t code = ini::UnicodeToWindows1251(ch);
            glyphs_->Visit(
                code, [&](const GlyphBitmap& glyph) { frame.pixels.Draw(pen, y, glyph, pixel); });
            pen += glyphs_->Advance(code);
        }
    }

private:
    static constexpr std::int32_t kHeightField = 0x2;
    static constexpr std::int32_t kWidthField = 0x4;

    // Colour is 0x00BBGGRR; the window surface has its own channel order.
    std::uint32_t MapColour(const SDL_PixelFormat* format, Colour colour) {
        if (format != mappedFormat_ || colour != mappedColour_) {
            mappedFormat_ = format;
            mappedColour_ = colour;
            mappedPixel_ =
                SDL_MapRGB(format, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        }
        return mappedPixel_;
    }

    std::shared_ptr<Chain> chain_;
    Display& display_;
    bool primary_;
    std::shared_ptr<GlyphSet> glyphs_;
    Colour foreColour_ = 0;
    const SDL_PixelFormat* mappedFormat_ = nullptr;
    Colour mappedColour_ = 0;
    std::uint32_t mappedPixel_ = 0;
};

class SdlDirectDraw final : public DirectDraw {
public:
    explicit SdlDirectDraw(std::shared_ptr<Display> display) : display_(std::move(display)) {}

    void SetCooperativeLevel(WindowHandle hWnd, std::int32_t flags) override {
        display_->SetCooperativeLevel(hWnd, flags);
    }

    void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                        std::int32_t refreshRate, std::int32_t) override {
        display_->SetDisplayMode(width, height, bpp, refreshRate);
    }

    std::shared_ptr<Surface> CreateSurface(const SurfaceDesc& request) override {
        constexpr std::int32_t kChainCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        if ((request.caps.caps & kChainCaps) != kChainCaps || request.backBufferCount != 1) {
            throw DisplayError(kInvalidArgument,
                               "CreateSurface: only a flipping primary surface with one back "
                               "buffer can be made");
        }
        if (!display_->exclusive()) {
            throw DisplayError(kInvalidArgument,
                               "CreateSurface: a flipping chain needs the exclusive level");
        }
        display_
            ->ComposeBuffer();  // fails here, not at the first frame, if the window has no surface
        auto chain = std::make_shared<Chain>();
        chain->display = display_;
        auto back = std::make_shared<ChainSurface>(chain, false);
        chain->back = back;
        // The primary surface owns its back buffer through the chain's only strong reference.
        struct PrimaryWithBack final {
            std::shared_ptr<ChainSurface> back;
            ChainSurface primary;
        };
        auto holder = std::make_shared<PrimaryWithBack>(PrimaryWithBack{back, {chain, true}});
        return std::shared_ptr<Surface>(holder, &holder->primary);
    }

    void RestoreDisplayMode() override { display_->RestoreDisplayMode(); }

private:
    std::shared_ptr<Display> display_;
};

class SdlDirectX final : public DirectX {
public:
    explicit SdlDirectX(std::shared_ptr<Display> display) : display_(std::move(display)) {}

    std::shared_ptr<DirectDraw> DirectDrawCreate(std::u16string_view device) override {
        if (!device.empty()) {
            throw DisplayError(kInvalidArgument,
                               "DirectDrawCreate: only the default display device is offered");
        }
        return std::make_shared<SdlDirectDraw>(display_);
    }

private:
    std::shared_ptr<Display> display_;
};

}  // namespace

std::shared_ptr<DirectX> CreateDirectX(std::shared_ptr<Display> display) {
    return std::make_shared<SdlDirectX>(std::move(display));
}

}  // namespace screen::sdl
