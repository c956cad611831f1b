#include "screen/sdl/SdlPlatform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "screen/sdl/Display.h"

namespace screen::sdl {

class SdlWindow final : public Window {
public:
    explicit SdlWindow(Display& display) : display_(display) {}

    float Width() const override { return Size().first; }
    float Height() const override { return Size().second; }
    void SetWidth(float width) override { Resize(width, Size().second); }
    void SetHeight(float height) override { Resize(Size().first, height); }
    WindowHandle HWND() const override { return display_.handle(); }
    float Left() const override { return Position().first; }
    float Top() const override { return Position().second; }

    void Show() override { SDL_ShowWindow(display_.window()); }

    void DoEvents(WindowEvents& events) override {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_KEYDOWN) {
                events.KeyDown(KeyCode(event.key.keysym.sym), ShiftState(event.key.keysym.mod));
            } else if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT &&
                                                  event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                // One close request arrives as both of these events.
                if (!closing_) {
                    std::int32_t cancel = 0;
                    events.Unload(cancel);
                    closing_ = cancel == 0;
                }
            }
        }
    }

    [[noreturn]] void EndProgram() override {
        // The X server drops the window when the connection goes, so there is no need to wait
        // for SDL to destroy it; what must not be lost is a mode switch still in Xlib's buffer.
        display_.GiveBack();
        display_.Sync();
        std::_Exit(0);
    }

private:
    // The key codes of Windows for letters and digits; other keys keep SDL's code.
    static std::int32_t KeyCode(SDL_Keycode key) {
        return key >= SDLK_a && key <= SDLK_z ? key - SDLK_a + 'A' : key;
    }
    static std::int32_t ShiftState(Uint16 mod) {
        return ((mod & KMOD_SHIFT) != 0 ? 1 : 0) | ((mod & KMOD_CTRL) != 0 ? 2 : 0) |
               ((mod & KMOD_ALT) != 0 ? 4 : 0);
    }

    std::pair<float, float> Size() const {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(display_.window(), &w, &h);
        return {Twips(w), Twips(h)};
    }
    std::pair<float, float> Position() const {
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(display_.window(), &x, &y);
        return {Twips(x), Twips(y)};
    }
    float Twips(int pixels) const {
        return static_cast<float>(pixels) * static_cast<float>(display_.twipsPerPixel());
    }
    // Writing back the size that was read changes nothing, so it must not resize the window
    // (which would replace its surface).
    void Resize(float widthTwips, float heightTwips) {
        const int w = static_cast<int>(std::nearbyint(widthTwips / Twips(1)));
        const int h = static_cast<int>(std::nearbyint(heightTwips / Twips(1)));
        int oldW = 0;
        int oldH = 0;
        SDL_GetWindowSize(display_.window(), &oldW, &oldH);
        if (w > 0 && h > 0 && (w != oldW || h != oldH)) {
            SDL_SetWindowSize(display_.window(), w, h);
        }
    }

    Display& display_;
    bool closing_ = false;
};

SdlPlatform::Video::Video() {
    // The window surface without framebuffer acceleration goes to X through shared memory,
    // which is the cheapest way to show a frame composed on the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (const int rc = SDL_Init(SDL_INIT_VIDEO); rc != 0) {
        ThrowSdl(rc, "SDL_Init");
    }
}

SdlPlatform::Video::~Video() {
    SDL_Quit();
}

SdlPlatform::SdlPlatform() : SdlPlatform(Options{}) {}

SdlPlatform::SdlPlatform(Options options)
    : display_(std::make_shared<Display>(options.paceFlips)),
      window_(std::make_unique<SdlWindow>(*display_)) {}

SdlPlatform::~SdlPlatform() {
    display_->Close();
}

Window& SdlPlatform::MainWindow() {
    return *window_;
}

std::shared_ptr<DirectX> SdlPlatform::CreateDirectX() {
    return sdl::CreateDirectX(display_);
}

ScreenMetrics SdlPlatform::Screen() {
    const SDL_DisplayMode desktop = display_->DesktopMode();
    const auto twipsPerPixel = static_cast<float>(display_->twipsPerPixel());
    return {static_cast<float>(desktop.w) * twipsPerPixel,
            static_cast<float>(desktop.h) * twipsPerPixel, twipsPerPixel, twipsPerPixel};
}

std::int32_t SdlPlatform::SetWindowPos(WindowHandle hWnd, WindowHandle insertAfter, std::int32_t x,
                                       std::int32_t y, std::int32_t cx, std::int32_t cy,
                                       std::uint32_t flags) {
    if (!display_->Owns(hWnd) || (insertAfter != HWND_TOPMOST && insertAfter != HWND_TOP)) {
        return 0;
    }
    if ((flags & SWP_NOSIZE) == 0 && (cx <= 0 || cy <= 0)) {
        return 0;
    }
    SDL_Window* window = display_->window();
    if ((flags & SWP_NOMOVE) == 0) {
        SDL_SetWindowPosition(window, x, y);
    }
    if ((flags & SWP_NOSIZE) == 0) {
        SDL_SetWindowSize(window, cx, cy);
    }
    if (insertAfter == HWND_TOPMOST) {
        SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
    }
    if ((flags & SWP_NOACTIVATE) == 0) {
        SDL_RaiseWindow(window);
    } else {
        display_->Raise();
    }
    return 1;
}

std::int32_t SdlPlatform::ShowCursor(bool show) {
    return display_->ShowCursor(show);
}

void SdlPlatform::ReportFatalError(std::string_view sentence) noexcept {
    display_->Close();
    ReportFatalErrorWithoutDisplay(sentence);
    const std::string text(sentence);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tavrel", text.c_str(), nullptr);
}

void SdlPlatform::ReportFatalErrorWithoutDisplay(std::string_view sentence) noexcept {
    std::fwrite(sentence.data(), 1, sentence.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace screen::sdl
