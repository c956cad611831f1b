// The preview in the Screen Saver Settings dialog: a child window over the client area of the
// window that the dialog hands over, following its size. The dialog holds the input and the
// pointer and places its own window, so the child takes no input and changes neither the
// pointer nor the stacking order; when the dialog destroys its window, the child goes with it
// and the program ends quietly.
#pragma once

#include <cstdint>

#include "screen/core/PendingInput.h"
#include "screen/win32/Win32Window.h"

namespace screen::win32 {

class PreviewWindow final : public Win32Window {
public:
    // Creates the child, hidden, over parent's client area. Throws DisplayError.
    PreviewWindow(::HWND parent, std::int32_t twipsPerPixel);

    float Width() const override { return Twips(ClientSize().width); }
    float Height() const override { return Twips(ClientSize().height); }
    // The parent sizes the child; writing back what was read changes nothing.
    void SetWidth(float) override {}
    void SetHeight(float) override {}
    float Left() const override { return 0; }
    float Top() const override { return 0; }
    void Show() override;
    void DoEvents(WindowEvents& events) override;
    [[noreturn]] void EndProgram() override;

    core::PixelSize ScreenSize() override { return ClientSize(); }
    void TakeScreen() override {}
    void LeaveScreen() override {}
    void ApplyPointer(bool) noexcept override {}
    // The child and every window above it show, the dialog is not minimised, and the session's
    // screen can be seen.
    bool Visible() noexcept override;
    void GiveBack() noexcept override {}
    bool Raise() noexcept override { return false; }

private:
    bool Take(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // Ends the program with status 0 once the parent or the child is gone.
    void EndIfGone();

    ::HWND parent_;
    core::PendingInput pending_;
};

}  // namespace screen::win32
