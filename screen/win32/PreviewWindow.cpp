#include "screen/win32/PreviewWindow.h"

#include <cstdlib>

#include "screen/Reports.h"
#include "screen/core/ErrorCodes.h"
#include "screen/win32/MessagePump.h"

namespace screen::win32 {

namespace {

RECT ClientArea(::HWND window) {
    RECT area{};
    if (!GetClientRect(window, &area)) {
        throw DisplayError(core::kFailed, reports::WindowGone());
    }
    return area;
}

}  // namespace

PreviewWindow::PreviewWindow(::HWND parent, std::int32_t twipsPerPixel)
    : Win32Window(twipsPerPixel), parent_(parent) {
    const RECT area = ClientArea(parent);
    Creation creation;
    creation.className = L"Tavrel preview";
    // The dialog's pointer stays as it is over the preview.
    creation.cursor = LoadCursorW(nullptr, IDC_ARROW);
    creation.style = WS_CHILD | WS_CLIPSIBLINGS;
    creation.parent = parent;
    creation.width = area.right - area.left;
    creation.height = area.bottom - area.top;
    Create(creation);
}

void PreviewWindow::Show() {
    ShowWindow(hwnd(), SW_SHOWNA);
}

bool PreviewWindow::Visible() noexcept {
    if (gone() || !IsWindowVisible(hwnd())) {
        return false;
    }
    const ::HWND dialog = GetAncestor(parent_, GA_ROOT);
    return (dialog == nullptr || !IsIconic(dialog)) && sessionSeen();
}

bool PreviewWindow::Take(UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message == WM_CLOSE) {
        // Through the form, which ends the loop; the window is not destroyed here.
        pending_.Close();
        result = 0;
        return true;
    }
    return false;
}

void PreviewWindow::EndIfGone() {
    // The system destroys a child with its parent, also a child of another process, at that
    // child's next message; a parent that is gone before then is told by its handle.
    if (gone() || !IsWindow(parent_)) {
        std::_Exit(0);
    }
}

void PreviewWindow::DoEvents(WindowEvents& events) {
    RunPendingMessages();
    EndIfGone();
    RECT area{};
    if (GetClientRect(parent_, &area)) {
        const core::PixelSize size{area.right - area.left, area.bottom - area.top};
        if (size != ClientSize() && size.width > 0 && size.height > 0) {
            // WM_SIZE tells the window its new size before this returns.
            SetWindowPos(hwnd(), nullptr, 0, 0, size.width, size.height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            events.Resize();
        }
    }
    pending_.Deliver(events);
}

void PreviewWindow::EndProgram() {
    std::_Exit(0);
}

}  // namespace screen::win32
