#include "screen/sdl/StandaloneWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <SDL_syswm.h>

#include "screen/Reports.h"
#include "screen/Rounding.h"
#include "screen/sdl/ErrorCodes.h"
#include "screen/sdl/ScreenBlanking.h"
#include "screen/sdl/StopSignals.h"

namespace screen::sdl {

namespace {

// A grab fails while another client holds one (the idle tool that started the program, a menu
// that is open): it is tried again on every frame for about two seconds.
constexpr int kGrabAttempts = 120;

}  // namespace

StandaloneWindow::StandaloneWindow(XConnection& x, std::int32_t twipsPerPixel)
    : x_(x), twipsPerPixel_(twipsPerPixel) {
    const SDL_Rect desktop = Desktop();
    window_ = SDL_CreateWindow("Tavrel", desktop.x, desktop.y, desktop.w, desktop.h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (window_ == nullptr) {
        throw DisplayError(kFailed, reports::NoWindow(SDL_GetError()));
    }
    handle_ = SDL_GetWindowID(window_);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        SDL_DestroyWindow(window_);
        throw DisplayError(kFailed, reports::NotX11Window());
    }
    sdlDisplay_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
    x_.Watch(xWindow_);
    // SDL drops the press of a key it has no code for (launch, media and touchpad keys, the
    // spare key codes that remote desktops type with); the X event itself still ends the rain.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

StandaloneWindow::~StandaloneWindow() {
    Close();
}

SDL_Window* StandaloneWindow::Checked() const {
    if (window_ == nullptr) {
        throw DisplayError(kFailed, reports::WindowGone());
    }
    return window_;
}

SDL_Rect StandaloneWindow::Desktop() const {
    // One window over the bounding box of every monitor: the desktop as a whole is the screen.
    SDL_Rect box{};
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
            continue;
        }
        if (box.w == 0) {
            box = bounds;
        } else {
            SDL_UnionRect(&box, &bounds, &box);
        }
    }
    if (box.w <= 0 || box.h <= 0) {
        throw DisplayError(kFailed, reports::VideoFailed(SDL_GetError()));
    }
    return box;
}

PixelSize StandaloneWindow::ScreenSize() {
    const SDL_Rect desktop = Desktop();
    return {desktop.w, desktop.h};
}

int StandaloneWindow::RefreshRate() {
    SDL_DisplayMode mode{};
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
}

float StandaloneWindow::Width() const {
    int w = 0;
    SDL_GetWindowSize(Checked(), &w, nullptr);
    return Twips(w);
}

float StandaloneWindow::Height() const {
    int h = 0;
    SDL_GetWindowSize(Checked(), nullptr, &h);
    return Twips(h);
}

float StandaloneWindow::Left() const {
    int x = 0;
    SDL_GetWindowPosition(Checked(), &x, nullptr);
    return Twips(x);
}

float StandaloneWindow::Top() const {
    int y = 0;
    SDL_GetWindowPosition(Checked(), nullptr, &y);
    return Twips(y);
}

void StandaloneWindow::SetWidth(float width) {
    Resize(width, Height());
}

void StandaloneWindow::SetHeight(float height) {
    Resize(Width(), height);
}

// Writing back the size that was read changes nothing, so it must not resize the window.
void StandaloneWindow::Resize(float widthTwips, float heightTwips) {
    const int w = RoundToInt32(widthTwips / Twips(1));
    const int h = RoundToInt32(heightTwips / Twips(1));
    int oldW = 0;
    int oldH = 0;
    SDL_GetWindowSize(Checked(), &oldW, &oldH);
    if (w > 0 && h > 0 && (w != oldW || h != oldH)) {
        SDL_SetWindowSize(window_, w, h);
    }
}

void StandaloneWindow::TakeScreen() {
    SDL_Window* window = Checked();
    ScreenBlanking::EndServerSaver(x_.display());
    if (SDL_GetNumVideoDisplays() > 1) {
        // SDL's full screen covers one monitor; the bounding box is held by the window itself.
        const SDL_Rect desktop = Desktop();
        SDL_SetWindowPosition(window, desktop.x, desktop.y);
        SDL_SetWindowSize(window, desktop.w, desktop.h);
        SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
    } else if (const int rc = SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
               rc != 0) {
        throw DisplayError(rc, reports::Failed("taking the whole screen", SDL_GetError()));
    }
    exclusive_ = true;
    // SDL lets go of any grab when its window gains the focus unless it holds one itself.
    SDL_SetWindowKeyboardGrab(window, SDL_TRUE);
    // The screen saver hides the pointer whatever the counter says; ShowCursor(true) on the way
    // out shows it again.
    ApplyPointer(false);
}

void StandaloneWindow::LeaveScreen() {
    if (!exclusive_) {
        return;
    }
    // Without a window manager SDL waits 100 ms for a resize that never comes when a mapped
    // window leaves full screen; taking the window off the screen first gives the desktop back
    // at once and spares the wait.
    ReleaseKeyboard();
    TakeOffScreen();
    if (SDL_GetNumVideoDisplays() <= 1) {
        if (const int rc = SDL_SetWindowFullscreen(Checked(), 0); rc != 0) {
            throw DisplayError(rc, reports::Failed("giving the screen back", SDL_GetError()));
        }
    }
    exclusive_ = false;
}

void StandaloneWindow::ApplyPointer(bool visible) noexcept {
    SDL_ShowCursor(visible && !exclusive_ ? SDL_ENABLE : SDL_DISABLE);
}

bool StandaloneWindow::Visible() noexcept {
    const XConnection::WindowState& state = x_.Drain();
    return shown_ && state.visible && !state.gone;
}

void StandaloneWindow::Show() {
    SDL_ShowWindow(Checked());
    // Once SDL's connection has seen the window mapped, the map's event is on its way to the
    // layer's connection too, and the first frame put there is not lost on an unmapped window.
    XSync(sdlDisplay_, False);
    shown_ = true;
    GrabKeyboard();
}

void StandaloneWindow::GrabKeyboard() noexcept {
    if (grabbed_ || !exclusive_ || grabAttempts_ >= kGrabAttempts) {
        return;
    }
    ++grabAttempts_;
    // On SDL's connection, so that the keys reach SDL's event queue.
    grabbed_ = XGrabKeyboard(sdlDisplay_, xWindow_, True, GrabModeAsync, GrabModeAsync,
                             CurrentTime) == GrabSuccess;
}

void StandaloneWindow::ReleaseKeyboard() noexcept {
    SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
    if (grabbed_) {
        XUngrabKeyboard(sdlDisplay_, CurrentTime);
        grabbed_ = false;
    }
}

void StandaloneWindow::DoEvents(WindowEvents& events) {
    // A window that another client destroyed is no request that could be refused: the program
    // has nothing left to show, and must let the next start on this display take it.
    if (StopRequested() || x_.Drain().gone) {
        EndProgram();
    }
    GrabKeyboard();
    // SDL queues an X key press first as itself and then, when it knows the key, as its own
    // key-down; a press that no key-down follows is a key without a code.
    bool uncodedPress = false;
    unsigned uncodedState = 0;
    const auto pressUncoded = [&] {
        if (std::exchange(uncodedPress, false)) {
            events.KeyDown(SDLK_UNKNOWN, ((uncodedState & ShiftMask) != 0 ? 1 : 0) |
                                             ((uncodedState & ControlMask) != 0 ? 2 : 0) |
                                             ((uncodedState & Mod1Mask) != 0 ? 4 : 0));
        }
    };
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_SYSWMEVENT) {
            pressUncoded();
            const XEvent& x = event.syswm.msg->msg.x11.event;
            if (event.syswm.msg->subsystem == SDL_SYSWM_X11 && x.type == KeyPress) {
                uncodedPress = true;
                uncodedState = x.xkey.state;
            }
        } else if (event.type == SDL_KEYDOWN) {
            uncodedPress = false;
            // The key codes of Windows for letters; other keys keep SDL's code.
            const SDL_Keycode key = event.key.keysym.sym;
            const Uint16 mod = event.key.keysym.mod;
            events.KeyDown(key >= SDLK_a && key <= SDLK_z ? key - SDLK_a + 'A' : key,
                           ((mod & KMOD_SHIFT) != 0 ? 1 : 0) | ((mod & KMOD_CTRL) != 0 ? 2 : 0) |
                               ((mod & KMOD_ALT) != 0 ? 4 : 0));
        } else if (event.type == SDL_QUIT ||
                   (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            // One close request arrives as both of these events.
            if (!closing_) {
                std::int32_t cancel = 0;
                events.Unload(cancel);
                closing_ = cancel == 0;
            }
        }
    }
    pressUncoded();
}

void StandaloneWindow::EndProgram() {
    // The X server drops the window when the connection goes, so there is no need to wait for
    // SDL to destroy it; what must not be lost is a request still in Xlib's buffer.
    GiveBack();
    std::_Exit(0);
}

void StandaloneWindow::TakeOffScreen() noexcept {
    XUnmapWindow(sdlDisplay_, xWindow_);
    XSync(sdlDisplay_, False);
}

void StandaloneWindow::GiveBack() noexcept {
    if (window_ == nullptr) {
        return;
    }
    if (x_.watched().gone) {
        // Every request that names the window would fail now, SDL's included. The server let go
        // of the keyboard when the window stopped being viewable, and the hidden pointer was
        // the window's own cursor: the ungrab only makes sure.
        XUngrabKeyboard(sdlDisplay_, CurrentTime);
        grabbed_ = false;
        exclusive_ = false;
        XSync(sdlDisplay_, False);
        return;
    }
    ReleaseKeyboard();
    if (exclusive_) {
        TakeOffScreen();
        if (SDL_GetNumVideoDisplays() <= 1) {
            SDL_SetWindowFullscreen(window_, 0);
        }
        exclusive_ = false;
    }
    SDL_ShowCursor(SDL_ENABLE);
    XSync(sdlDisplay_, False);
}

bool StandaloneWindow::Raise() noexcept {
    if (window_ == nullptr) {
        return false;
    }
    XRaiseWindow(sdlDisplay_, xWindow_);
    XFlush(sdlDisplay_);
    return true;
}

void StandaloneWindow::Close() noexcept {
    GiveBack();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

}  // namespace screen::sdl
