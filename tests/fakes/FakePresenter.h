// A window and a presenter for the flipping chain, in memory: the presenter keeps the image that
// frames are composed into and a copy of what the "window" shows, made of exactly what was put,
// so a test sees what a viewer would have seen. Whether anybody can see the window, and whether
// it lost its pixels, are the test's to say.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "screen/core/OutputWindow.h"
#include "screen/core/Presenter.h"

namespace fakes {

class FakeOutputWindow final : public screen::core::OutputWindow {
public:
    FakeOutputWindow(std::int32_t width, std::int32_t height) : size_{width, height} {}

    float Width() const override { return static_cast<float>(size_.width * 15); }
    float Height() const override { return static_cast<float>(size_.height * 15); }
    void SetWidth(float) override {}
    void SetHeight(float) override {}
    screen::WindowHandle HWND() const override { return handle(); }
    float Left() const override { return 0; }
    float Top() const override { return 0; }
    void Show() override {}
    void DoEvents(screen::WindowEvents&) override {}
    [[noreturn]] void EndProgram() override { throw ProgramEndedHere{}; }

    screen::WindowHandle handle() const noexcept override { return 9; }
    screen::core::PixelSize ScreenSize() override { return size_; }
    int RefreshRate() override { return 0; }
    void TakeScreen() override {}
    void LeaveScreen() override {}
    void ApplyPointer(bool) noexcept override {}
    bool Visible() noexcept override { return true; }
    void GiveBack() noexcept override {}
    bool Raise() noexcept override { return false; }

    struct ProgramEndedHere {};

private:
    screen::core::PixelSize size_;
};

class FakePresenter final : public screen::core::Presenter {
public:
    FakePresenter(std::int32_t width, std::int32_t height)
        : image(std::size_t(width) * std::size_t(height)),
          window(std::size_t(width) * std::size_t(height), kUnknown),
          width_(width),
          height_(height) {}

    // What a window shows that nothing was put into, or that lost what was.
    static constexpr std::uint32_t kUnknown = 0xDEADBEEF;

    bool seen = true;
    // The window lost its pixels (covered, hidden): it shows kUnknown until put again, and
    // says so at the next TakeExposure.
    void Expose() {
        window.assign(window.size(), kUnknown);
        exposed_ = true;
    }

    std::vector<std::uint32_t> image;
    std::vector<std::uint32_t> window;
    std::vector<std::int64_t> waits;  // the deadline of each WaitUntil
    int acquired = 0;
    int puts = 0;

    void Prepare() override {}
    screen::core::PixelSize WindowSize() const override { return {width_, height_}; }
    bool Seen(std::int64_t) override { return seen; }
    void WaitUntil(std::int64_t deadline) override { waits.push_back(deadline); }
    bool TakeExposure() override {
        const bool exposed = exposed_;
        exposed_ = false;
        return exposed;
    }
    Image Acquire(std::int32_t width, std::int32_t height) override {
        ++acquired;
        const bool fresh = !made_;
        made_ = true;
        return {image.data(), width_ * 4, width, height, 0, fresh, 0};
    }
    void Present() override {
        const screen::Rect whole{0, 0, width_, height_};
        Present({&whole, 1});
    }
    void Present(std::span<const screen::Rect> parts) override {
        ++puts;
        for (const screen::Rect& part : parts) {
            for (std::int32_t y = part.top; y < part.bottom; ++y) {
                const std::size_t row = std::size_t(y) * std::size_t(width_);
                std::memcpy(&window[row + std::size_t(part.left)],
                            &image[row + std::size_t(part.left)],
                            std::size_t(part.right - part.left) * 4);
            }
        }
    }
    std::uint32_t MapColour(screen::Colour colour) const noexcept override {
        return static_cast<std::uint32_t>(colour);
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    bool exposed_ = false;
    bool made_ = false;
};

}  // namespace fakes
