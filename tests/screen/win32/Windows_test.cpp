// The layer's two windows as the messages that Windows sends them make them act: what ends the
// screen saver, what the preview follows, and when either counts as seen. The windows are real
// but stay hidden, or sit in a parent that is never shown.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "screen/win32/PreviewWindow.h"
#include "screen/win32/ScreenWindow.h"
#include "screen/win32/Win32Api.h"

#include <wtsapi32.h>

namespace {

using screen::win32::PreviewWindow;
using screen::win32::ScreenWindow;

// Stands in for the form: DoEvents calls it back. What it records adds up over calls, so a test
// clears keys before it looks for the next one.
class Recorder final : public screen::WindowEvents {
public:
    std::vector<std::int32_t> keys;
    int unloads = 0;
    int resizes = 0;

    void KeyDown(std::int32_t keyCode, std::int32_t) override { keys.push_back(keyCode); }
    void Unload(std::int32_t&) override { ++unloads; }
    void Resize() override { ++resizes; }
};

// Only queues the message: the window acts on it when DoEvents runs. The helper returns void
// because ASSERT_NE needs that.
void Post(::HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    ASSERT_NE(PostMessageW(window, message, wParam, lParam), FALSE);
}

// Packs a position as mouse messages carry it, x in the low 16 bits and y in the high: At(40, 30)
// is 30 * 65536 + 40 = 1966120.
LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

TEST(ScreenWindowInput, AKeyAButtonOrTheMouseMovedAwayEndsTheRainAndAJiggleDoesNot) {
    ScreenWindow window(15);
    const ::HWND hwnd = window.hwnd();
    Recorder events;
    // The first message gives the start, however far from the screen's centre.
    Post(hwnd, WM_MOUSEMOVE, 0, At(40, 30));
    Post(hwnd, WM_MOUSEMOVE, 0, At(42, 32));
    // This point is 4 pixels from the one before it on each axis, but 2 from the start at (40,
    // 30), and the start is what counts.
    Post(hwnd, WM_MOUSEMOVE, 0, At(38, 28));
    window.DoEvents(events);
    EXPECT_TRUE(events.keys.empty()) << "a move of 2 pixels ended the rain";
    Post(hwnd, WM_MOUSEMOVE, 0, At(90, 30));
    window.DoEvents(events);
    // Leaving the start is reported as a key press too, with key code 0 since no key was involved.
    EXPECT_EQ(events.keys, std::vector<std::int32_t>{0}) << "a move of 50 pixels";

    // Key messages bring their key code in wParam. The button messages bring none, so the window
    // has to derive the code from the message itself.
    for (const auto& [message, key] : {std::pair<UINT, std::int32_t>{WM_KEYDOWN, VK_SPACE},
                                       {WM_SYSKEYDOWN, VK_MENU},
                                       {WM_LBUTTONDOWN, VK_LBUTTON},
                                       {WM_RBUTTONDOWN, VK_RBUTTON},
                                       {WM_MBUTTONDOWN, VK_MBUTTON}}) {
        events.keys.clear();
        Post(hwnd, message, message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? key : 0,
             At(40, 30));
        window.DoEvents(events);
        EXPECT_EQ(events.keys, std::vector<std::int32_t>{key}) << "message " << message;
    }
    events.keys.clear();
    // Both extra buttons share one message; the high word of wParam tells which of them it was.
    Post(hwnd, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), At(40, 30));
    window.DoEvents(events);
    EXPECT_EQ(events.keys, std::vector<std::int32_t>{VK_XBUTTON2});
    // Nothing that is not input counts as input.
    events.keys.clear();
    Post(hwnd, WM_KEYUP, VK_SPACE);
    Post(hwnd, WM_LBUTTONUP, 0, At(40, 30));
    // One pixel from the start at (40, 30), but 49 from (90, 30), where the last move went:
    // measured from there it would count as a key.
    Post(hwnd, WM_MOUSEMOVE, 0, At(41, 31));
    window.DoEvents(events);
    EXPECT_TRUE(events.keys.empty());
}

TEST(ScreenWindowInput, ACloseRequestGoesToTheFormOnceAndLeavesTheWindow) {
    ScreenWindow window(15);
    Recorder events;
    // Two requests wait in the queue for one DoEvents and a third comes after Unload has run, so
    // repeats are covered both within a call and between calls.
    Post(window.hwnd(), WM_CLOSE);
    Post(window.hwnd(), WM_CLOSE);
    window.DoEvents(events);
    Post(window.hwnd(), WM_CLOSE);
    window.DoEvents(events);
    EXPECT_EQ(events.unloads, 1);
    // The default handling of WM_CLOSE destroys the window, so the request must not get that far.
    EXPECT_TRUE(IsWindow(window.hwnd()));
    EXPECT_FALSE(window.gone());
}

TEST(ScreenWindowInput, TheWindowCoversTheVirtualScreenInPixelsAndTwips) {
    ScreenWindow window(15);
    const screen::win32::ScreenBox screen = screen::win32::VirtualScreen();
    // With an empty screen the comparisons below would hold for a window of no size at all.
    ASSERT_GT(screen.width, 0);
    EXPECT_EQ(window.box(), screen);
    EXPECT_EQ(window.ScreenSize(), (screen::core::PixelSize{screen.width, screen.height}));
    EXPECT_EQ(window.ClientSize(), (screen::core::PixelSize{screen.width, screen.height}));
    // Pixels times 15 give twips: 1920 pixels are 28800. Left is negative where a monitor lies to
    // the left of the primary one.
    EXPECT_EQ(window.Width(), static_cast<float>(screen.width * 15));
    EXPECT_EQ(window.Left(), static_cast<float>(screen.x * 15));
    // Writing back what was read moves nothing.
    window.SetWidth(window.Width());
    window.SetHeight(window.Height());
    EXPECT_EQ(window.box(), screen);
}

// A top-level window of the test's own that is never shown, standing for the dialog's preview.
class Parent {
public:
    Parent(int width, int height) {
        WNDCLASSEXW kind{};
        kind.cbSize = sizeof kind;
        kind.lpfnWndProc = DefWindowProcW;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"Tavrel test parent";
        // The class stays registered for the whole process. A second Parent's registration is
        // refused, and its window is then created from the first one's class.
        RegisterClassExW(&kind);
        // WS_POPUP without a border has no frame, so the client area is exactly width by height,
        // which the size checks rely on.
        hwnd = CreateWindowExW(0, kind.lpszClassName, L"parent", WS_POPUP, 0, 0, width, height,
                               nullptr, nullptr, kind.hInstance, nullptr);
    }
    // Tests declare the preview after its parent, so it is destroyed first; DestroyWindow on the
    // parent would take its child windows with it.
    ~Parent() {
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
    }
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;

    ::HWND hwnd = nullptr;
};

TEST(PreviewWindow, CoversItsParentsClientAreaAndFollowsItsSize) {
    Parent parent(152, 112);
    ASSERT_NE(parent.hwnd, nullptr);
    PreviewWindow preview(parent.hwnd, 15);
    EXPECT_EQ(GetParent(preview.hwnd()), parent.hwnd);
    EXPECT_EQ(preview.ScreenSize(), (screen::core::PixelSize{152, 112}));
    Recorder events;
    preview.DoEvents(events);
    EXPECT_EQ(events.resizes, 0);

    // Windows does not resize a child along with its parent, so the preview has to notice the new
    // size itself, which it does by the end of DoEvents.
    SetWindowPos(parent.hwnd, nullptr, 0, 0, 400, 300, SWP_NOZORDER | screen::SWP_NOACTIVATE);
    preview.DoEvents(events);
    EXPECT_EQ(events.resizes, 1);
    EXPECT_EQ(preview.ScreenSize(), (screen::core::PixelSize{400, 300}));
    RECT child{};
    // The real window must have grown, not just the size the preview reports.
    GetWindowRect(preview.hwnd(), &child);
    EXPECT_EQ(child.right - child.left, 400);
    EXPECT_EQ(child.bottom - child.top, 300);
    preview.DoEvents(events);
    EXPECT_EQ(events.resizes, 1) << "a size that did not change counts again";
}

TEST(PreviewWindow, TakesNoInputAndIsNotSeenWhileItsParentIsHiddenOrTheSessionLocked) {
    Parent parent(152, 112);
    PreviewWindow preview(parent.hwnd, 15);
    Recorder events;
    preview.Show();
    Post(preview.hwnd(), WM_KEYDOWN, VK_SPACE);
    Post(preview.hwnd(), WM_LBUTTONDOWN, 0, At(5, 5));
    Post(preview.hwnd(), WM_MOUSEMOVE, 0, At(100, 100));
    preview.DoEvents(events);
    EXPECT_TRUE(events.keys.empty());
    // The parent was never shown.
    EXPECT_TRUE(IsWindowVisible(preview.hwnd()) == FALSE);
    // Show was called, yet a child counts as visible to Windows only if its parent is visible too.
    EXPECT_FALSE(preview.Visible());

    ShowWindow(parent.hwnd, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(preview.Visible());
    // SendMessageW runs the window procedure before it returns, so the lock takes effect without a
    // DoEvents.
    SendMessageW(preview.hwnd(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    EXPECT_FALSE(preview.Visible());
    SendMessageW(preview.hwnd(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    EXPECT_TRUE(preview.Visible());
    // The session is unlocked again by now, so only the hidden parent can make the preview unseen.
    ShowWindow(parent.hwnd, SW_HIDE);
    EXPECT_FALSE(preview.Visible());
}

}  // namespace
