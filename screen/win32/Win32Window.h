// What the layer's two windows share: the window procedure that hands each message to its
// window object, the client area's size, what the window lost of its pixels, who can see the
// screen, and the end of the session. The full-screen window of the screen saver and the
// preview's child window add their own messages.
#pragma once

#include <cstdint>

#include "screen/win32/Win32Api.h"

#include "screen/core/OutputWindow.h"
#include "screen/win32/SessionWatch.h"

namespace screen::win32 {

class Win32Window : public core::OutputWindow {
public:
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    ::HWND hwnd() const noexcept { return hwnd_; }
    WindowHandle handle() const noexcept override { return HandleOf(hwnd_); }
    WindowHandle HWND() const override { return handle(); }
    // The client area as the window was last sized.
    core::PixelSize ClientSize() const noexcept { return client_; }
    // The primary monitor's refreshes a second; 0 where it does not say, or says 1 as Wine does.
    int RefreshRate() override;
    // Whether the window lost what it showed since the last call: painted over, uncovered.
    bool TakeExposure() noexcept;
    // The window was destroyed while this object lived: its parent went, say.
    bool gone() const noexcept { return gone_; }

protected:
    struct Creation {
        const wchar_t* className = nullptr;
        // The class's pointer; null leaves it to the window.
        HCURSOR cursor = nullptr;
        DWORD exStyle = 0;
        DWORD style = 0;
        ::HWND parent = nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    explicit Win32Window(std::int32_t twipsPerPixel) : twipsPerPixel_(twipsPerPixel) {}
    // Makes the window, hidden unless the style says otherwise. Throws DisplayError.
    void Create(const Creation& creation);
    // The kind's own messages: returns true with result when it took message.
    virtual bool Take(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // Whether the session's screen can be seen at all: the display on, the session unlocked.
    bool sessionSeen() const noexcept { return session_.seen(); }
    float Twips(std::int32_t pixels) const noexcept {
        return static_cast<float>(pixels) * static_cast<float>(twipsPerPixel_);
    }

private:
    static LRESULT CALLBACK Procedure(::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    std::int32_t twipsPerPixel_;
    ::HWND hwnd_ = nullptr;
    SessionWatch session_;
    core::PixelSize client_;
    bool exposed_ = true;
    bool gone_ = false;
};

}  // namespace screen::win32
