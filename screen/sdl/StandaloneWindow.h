// The program's own window, made by SDL: borderless, out of the task bar, over every monitor
// while it holds the screen, with the keyboard grabbed so that the key that ends the rain
// reaches it even when an idle tool started it without the focus.
#pragma once

#include <SDL.h>

#include "screen/sdl/OutputWindow.h"
#include "screen/sdl/XConnection.h"

namespace screen::sdl {

class StandaloneWindow final : public OutputWindow {
public:
    // Needs SDL's video subsystem running; creates the window hidden, titled "Tavrel", the size
    // of the desktop. Throws DisplayError.
    StandaloneWindow(XConnection& x, std::int32_t twipsPerPixel);
    ~StandaloneWindow() override;
    StandaloneWindow(const StandaloneWindow&) = delete;
    StandaloneWindow& operator=(const StandaloneWindow&) = delete;

    float Width() const override;
    float Height() const override;
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    WindowHandle HWND() const override { return handle_; }
    float Left() const override;
    float Top() const override;
    void Show() override;
    void DoEvents(WindowEvents& events) override;
    [[noreturn]] void EndProgram() override;

    WindowHandle handle() const noexcept override { return handle_; }
    ::Window xWindow() const noexcept override { return xWindow_; }
    // The bounding box of every monitor.
    PixelSize ScreenSize() override;
    int RefreshRate() override;
    void TakeScreen() override;
    void LeaveScreen() override;
    void ApplyPointer(bool visible) noexcept override;
    bool Visible() noexcept override;
    void GiveBack() noexcept override;
    bool Raise() noexcept override;

    SDL_Window* sdlWindow() const noexcept { return window_; }
    // Gives the desktop back and destroys the window.
    void Close() noexcept;

private:
    SDL_Window* Checked() const;
    SDL_Rect Desktop() const;
    float Twips(int pixels) const {
        return static_cast<float>(pixels) * static_cast<float>(twipsPerPixel_);
    }
    void Resize(float widthTwips, float heightTwips);
    void GrabKeyboard() noexcept;
    void ReleaseKeyboard() noexcept;
    void TakeOffScreen() noexcept;

    XConnection& x_;
    SDL_Window* window_ = nullptr;
    ::Display* sdlDisplay_ = nullptr;  // SDL's own connection, which gets the window's input
    ::Window xWindow_ = 0;
    WindowHandle handle_ = 0;
    std::int32_t twipsPerPixel_;
    bool exclusive_ = false;
    bool shown_ = false;
    bool grabbed_ = false;
    int grabAttempts_ = 0;
    bool closing_ = false;
};

}  // namespace screen::sdl
