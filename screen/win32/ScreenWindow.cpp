#include "screen/win32/ScreenWindow.h"

#include <cstdlib>

#include <windowsx.h>

#include "screen/Rounding.h"
#include "screen/win32/MessagePump.h"

namespace screen::win32 {

namespace {

// The Shift argument of a key: 1 for Shift, 2 for Ctrl, 4 for Alt.
std::int32_t ShiftState() noexcept {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

}  // namespace

ScreenBox VirtualScreen() noexcept {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

ScreenWindow::ScreenWindow(std::int32_t twipsPerPixel)
    : Win32Window(twipsPerPixel), box_(VirtualScreen()) {
    Creation creation;
    creation.className = L"Tavrel screen saver";
    // The class has no pointer: the window sets it as the pointer counter says.
    creation.cursor = nullptr;
    // Not a tool window, though that would keep it out of the task bar, which it covers anyway:
    // Wine asks the X window manager to leave such a window out of the task bar, and a manager
    // such as openbox then gives it no focus, so that no key would reach the rain.
    creation.exStyle = WS_EX_TOPMOST;
    creation.style = WS_POPUP;
    creation.x = box_.x;
    creation.y = box_.y;
    creation.width = box_.width;
    creation.height = box_.height;
    Create(creation);
}

ScreenWindow::~ScreenWindow() {
    GiveBack();
}

void ScreenWindow::SetWidth(float width) {
    Resize(width, Height());
}

void ScreenWindow::SetHeight(float height) {
    Resize(Width(), height);
}

// Writing back the size that was read changes nothing, so it must not resize the window.
void ScreenWindow::Resize(float widthTwips, float heightTwips) {
    const std::int32_t w = RoundToInt32(widthTwips / Twips(1));
    const std::int32_t h = RoundToInt32(heightTwips / Twips(1));
    Place({box_.x, box_.y, w, h});
}

void ScreenWindow::Place(const ScreenBox& box) noexcept {
    if (box.width <= 0 || box.height <= 0 || box == box_) {
        return;
    }
    box_ = box;
    SetWindowPos(hwnd(), nullptr, box.x, box.y, box.width, box.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ScreenWindow::Refit(WindowEvents& events) {
    refit_ = false;
    const ScreenBox box = VirtualScreen();
    if (box == box_ || box.width <= 0 || box.height <= 0) {
        return;
    }
    Place(box);
    events.Resize();
}

bool ScreenWindow::Take(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Taken whole: F10 and Alt would open a system menu that the window has not.
            pending_.Key(static_cast<std::int32_t>(wParam), ShiftState());
            return true;
        case WM_LBUTTONDOWN:
            pending_.Key(VK_LBUTTON, ShiftState());
            return true;
        case WM_RBUTTONDOWN:
            pending_.Key(VK_RBUTTON, ShiftState());
            return true;
        case WM_MBUTTONDOWN:
            pending_.Key(VK_MBUTTON, ShiftState());
            return true;
        case WM_XBUTTONDOWN:
            pending_.Key(GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? VK_XBUTTON1 : VK_XBUTTON2,
                         ShiftState());
            result = TRUE;
            return true;
        case WM_MOUSEMOVE:
            // The client area starts at the window's corner, which lies on the virtual screen.
            if (travel_.MovedAway(box_.x + GET_X_LPARAM(lParam), box_.y + GET_Y_LPARAM(lParam))) {
                pending_.Key(0, ShiftState());
            }
            return true;
        case WM_SETCURSOR:
            if (LOWORD(lParam) != HTCLIENT) {
                return false;
            }
            SetPointer();
            result = TRUE;
            return true;
        case WM_CLOSE:
            // Through the form, which ends the loop; the window is not destroyed here.
            pending_.Close();
            return true;
        case WM_DISPLAYCHANGE:
            refit_ = true;
            return false;
        case WM_SYSCOMMAND:
            // The screen saver that Windows would start now is this one.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) {
                return true;
            }
            return false;
        default:
            return false;
    }
}

void ScreenWindow::SetPointer() const noexcept {
    SetCursor(pointerShown_ ? LoadCursorW(nullptr, IDC_ARROW) : nullptr);
}

void ScreenWindow::TakeScreen() {
    exclusive_ = true;
    // The screen saver hides the pointer whatever the counter says; ShowCursor(true) on the way
    // out shows it again.
    ApplyPointer(false);
    if (shown_) {
        Raise();
    }
}

void ScreenWindow::LeaveScreen() {
    if (!exclusive_) {
        return;
    }
    ShowWindow(hwnd(), SW_HIDE);
    shown_ = false;
    exclusive_ = false;
}

void ScreenWindow::ApplyPointer(bool visible) noexcept {
    pointerShown_ = visible && !exclusive_;
    SetPointer();
}

bool ScreenWindow::Visible() noexcept {
    return shown_ && !gone() && IsWindowVisible(hwnd()) && sessionSeen();
}

void ScreenWindow::Show() {
    ShowWindow(hwnd(), SW_SHOW);
    shown_ = true;
    // The keys must reach this window whichever had them before.
    SetForegroundWindow(hwnd());
    SetFocus(hwnd());
    if (exclusive_) {
        Raise();
    }
}

void ScreenWindow::DoEvents(WindowEvents& events) {
    RunPendingMessages();
    // A window that another program destroyed leaves nothing to show.
    if (gone()) {
        EndProgram();
    }
    if (refit_) {
        Refit(events);
    }
    pending_.Deliver(events);
}

void ScreenWindow::EndProgram() {
    GiveBack();
    std::_Exit(0);
}

void ScreenWindow::GiveBack() noexcept {
    if (hwnd() != nullptr && shown_) {
        ShowWindow(hwnd(), SW_HIDE);
    }
    shown_ = false;
    exclusive_ = false;
}

bool ScreenWindow::Raise() noexcept {
    if (hwnd() == nullptr) {
        return false;
    }
    return SetWindowPos(hwnd(), SystemHandle(HWND_TOPMOST), 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != FALSE;
}

}  // namespace screen::win32
