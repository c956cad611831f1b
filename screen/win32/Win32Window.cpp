#include "screen/win32/Win32Window.h"

#include <cstdlib>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/win32/SystemError.h"

namespace screen::win32 {

namespace {

// Both refresh rates that mean none: 0, and the 1 of a driver that says "the hardware's
// default" (Wine's).
constexpr int kNoRate = 1;

void RegisterClassOnce(const wchar_t* name, HCURSOR cursor, WNDPROC procedure) {
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    // The presenter keeps the window's DC; the whole window is lost to a resize.
    kind.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hCursor = cursor;
    // Black until the first frame: what the rain's window shows when nothing is drawn.
    kind.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    kind.lpszClassName = name;
    if (RegisterClassExW(&kind) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw DisplayError(core::kFailed, reports::WindowsRefusedAWindow(LastErrorMessage()));
    }
}

}  // namespace

Win32Window::~Win32Window() {
    session_.Stop();
    if (hwnd_ != nullptr) {
        // The messages of the destruction go to the system's own procedure: the kind that took
        // its messages is gone already.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void Win32Window::Create(const Creation& creation) {
    RegisterClassOnce(creation.className, creation.cursor, &Procedure);
    const ::HWND made = CreateWindowExW(
        creation.exStyle, creation.className, L"Tavrel", creation.style, creation.x, creation.y,
        creation.width, creation.height, creation.parent, nullptr, GetModuleHandleW(nullptr), this);
    if (made == nullptr) {
        throw DisplayError(core::kFailed, reports::WindowsRefusedAWindow(LastErrorMessage()));
    }
    RECT client{};
    GetClientRect(made, &client);
    client_ = {client.right - client.left, client.bottom - client.top};
    session_.Watch(made);
}

int Win32Window::RefreshRate() {
    const HDC dc = GetDC(nullptr);
    const int rate = dc != nullptr ? GetDeviceCaps(dc, VREFRESH) : 0;
    if (dc != nullptr) {
        ReleaseDC(nullptr, dc);
    }
    return rate > kNoRate ? rate : 0;
}

bool Win32Window::TakeExposure() noexcept {
    const bool exposed = exposed_;
    exposed_ = false;
    return exposed;
}

LRESULT CALLBACK Win32Window::Procedure(::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* window = static_cast<Win32Window*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        window->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return window->Handle(message, wParam, lParam);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const ::HWND hwnd = hwnd_;
    switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                client_ = {LOWORD(lParam), HIWORD(lParam)};
            }
            break;
        case WM_PAINT: {
            // The next frame goes whole, which repaints everything; until then the background
            // stands.
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            exposed_ = true;
            return 0;
        }
        case WM_POWERBROADCAST:
            if (session_.Take(message, wParam, lParam)) {
                return TRUE;
            }
            break;
        case WM_WTSSESSION_CHANGE:
            session_.Take(message, wParam, lParam);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // Windows may end the process any time after this returns: the desktop goes back
            // now, as at a stop signal on other systems.
            if (wParam != FALSE) {
                GiveBack();
                std::_Exit(0);
            }
            return 0;
        case WM_DESTROY:
            gone_ = true;
            break;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            return DefWindowProcW(hwnd, message, wParam, lParam);
        default:
            break;
    }
    LRESULT result = 0;
    if (Take(message, wParam, lParam, result)) {
        return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace screen::win32
