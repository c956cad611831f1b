// A display platform that records every call in one log, in order, and fails on request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/Budget.h"
#include "screen/platform.h"

namespace fakes {

// Thrown by FakeWindow::EndProgram; it is no std::exception, so no recovery catches it.
struct ProgramEnded {};

struct CallLog {
    std::vector<std::string> calls;
    // The name of the call that is to fail next ("SetDisplayMode", "Flip", ...), and how often.
    std::string failing;
    int failuresLeft = 0;
    // Whether SetForeColor and DrawText go into calls; what was drawn is kept either way.
    bool recordDrawing = true;
    // Calls past this many fail the test: a start-up that fails and starts over for ever, say.
    std::size_t callBudget = 200'000;

    // Adds call to the log, within the budget.
    void Note(const std::string& call) {
        Spend(callsNoted_, callBudget, "recorded calls");
        calls.push_back(call);
    }
    // Adds call to the log and throws DisplayError when name is to fail now.
    void Record(const std::string& call, const std::string& name) {
        Note(call);
        if (name == failing && failuresLeft > 0) {
            --failuresLeft;
            throw screen::DisplayError(-1, name + " failed");
        }
    }
    void FailNext(const std::string& name, int times = 1) {
        failing = name;
        failuresLeft = times;
    }
    // The calls recorded so far whose text starts with prefix.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

private:
    std::size_t callsNoted_ = 0;
};

// A surface that records calls; the drawing calls can be left out of the log.
class FakeSurface final : public screen::Surface {
public:
    FakeSurface(CallLog& log, std::string name, std::int32_t width, std::int32_t height)
        : log_(log), name_(std::move(name)), width_(width), height_(height) {}

    std::vector<std::string> drawn;  // "x,y colour code" of every DrawText

    void Flip(screen::Surface& target, std::int32_t flags) override {
        log_.Record(
            "Flip(" + static_cast<FakeSurface&>(target).name_ + "," + std::to_string(flags) + ")",
            "Flip");
    }
    std::shared_ptr<screen::Surface> GetAttachedSurface(const screen::SurfaceCaps& caps) override {
        log_.Record("GetAttachedSurface(" + std::to_string(caps.caps) + ")", "GetAttachedSurface");
        return std::make_shared<FakeSurface>(log_, "back", width_, height_);
    }
    void GetSurfaceDesc(screen::SurfaceDesc& desc) override {
        log_.Record("GetSurfaceDesc", "GetSurfaceDesc");
        desc.width = width_;
        desc.height = height_;
    }
    std::int32_t BltColorFill(const screen::Rect& r, screen::Colour colour) override {
        log_.Record("BltColorFill(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom) + "," +
                        std::to_string(colour) + ")",
                    "BltColorFill");
        return 0;
    }
    // The size goes into the log as it was given, fraction included: 24.75 is not 24.
    void SetFont(const screen::Font& font) override {
        std::ostringstream size;
        size << font.Size;
        log_.Record("SetFont(" + font.Name + "," + size.str() + ")", "SetFont");
    }
    void SetForeColor(screen::Colour colour) override {
        colour_ = colour;
        if (log_.recordDrawing) {
            log_.Record("SetForeColor(" + std::to_string(colour) + ")", "SetForeColor");
        }
    }
    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool) override {
        const std::string entry = std::to_string(x) + "," + std::to_string(y) + " " +
                                  std::to_string(colour_) + " " +
                                  std::to_string(static_cast<int>(text.at(0)));
        drawn.push_back(entry);
        if (log_.recordDrawing) {
            log_.Record("DrawText(" + entry + ")", "DrawText");
        }
    }

private:
    CallLog& log_;
    std::string name_;
    std::int32_t width_;
    std::int32_t height_;
    screen::Colour colour_ = 0;
};

class FakeDirectDraw final : public screen::DirectDraw {
public:
    FakeDirectDraw(CallLog& log, std::int32_t width, std::int32_t height)
        : log_(log), width_(width), height_(height) {}

    void SetCooperativeLevel(screen::WindowHandle hWnd, std::int32_t flags) override {
        log_.Record(
            "SetCooperativeLevel(" + std::to_string(hWnd) + "," + std::to_string(flags) + ")",
            "SetCooperativeLevel");
    }
    void SetDisplayMode(std::int32_t w, std::int32_t h, std::int32_t bpp, std::int32_t refresh,
                        std::int32_t flags) override {
        log_.Record("SetDisplayMode(" + std::to_string(w) + "," + std::to_string(h) + "," +
                        std::to_string(bpp) + "," + std::to_string(refresh) + "," +
                        std::to_string(flags) + ")",
                    "SetDisplayMode");
    }
    std::shared_ptr<screen::Surface> CreateSurface(const screen::SurfaceDesc& r) override {
        log_.Record("CreateSurface(" + std::to_string(r.flags) + "," +
                        std::to_string(r.backBufferCount) + "," + std::to_string(r.caps.caps) +
                        "," + std::to_string(r.srcBltKey.low) + "," +
                        std::to_string(r.srcBltKey.high) + ")",
                    "CreateSurface");
        return std::make_shared<FakeSurface>(log_, "primary", width_, height_);
    }
    void RestoreDisplayMode() override { log_.Record("RestoreDisplayMode", "RestoreDisplayMode"); }

private:
    CallLog& log_;
    std::int32_t width_;
    std::int32_t height_;
};

class FakeDirectX final : public screen::DirectX {
public:
    FakeDirectX(CallLog& log, std::int32_t width, std::int32_t height)
        : log_(log), width_(width), height_(height) {}

    std::shared_ptr<screen::DirectDraw> DirectDrawCreate(std::u16string_view device) override {
        log_.Record("DirectDrawCreate(" + std::to_string(device.size()) + ")", "DirectDrawCreate");
        return std::make_shared<FakeDirectDraw>(log_, width_, height_);
    }

private:
    CallLog& log_;
    std::int32_t width_;
    std::int32_t height_;
};

// A screen of width x height pixels at 15 twips a pixel.
class FakePlatform final : public screen::Platform {
public:
    FakePlatform(CallLog& log, std::int32_t width, std::int32_t height)
        : log_(log), width_(width), height_(height) {}

    std::int32_t setWindowPosResult = 1;

    std::shared_ptr<screen::DirectX> CreateDirectX() override {
        log_.Record("CreateDirectX", "CreateDirectX");
        return std::make_shared<FakeDirectX>(log_, width_, height_);
    }
    screen::ScreenMetrics Screen() override {
        log_.Record("Screen", "Screen");
        return {static_cast<float>(width_ * 15), static_cast<float>(height_ * 15), 15, 15};
    }
    std::int32_t SetWindowPos(screen::WindowHandle hWnd, screen::WindowHandle after, std::int32_t x,
                              std::int32_t y, std::int32_t cx, std::int32_t cy,
                              std::uint32_t flags) override {
        log_.Note("SetWindowPos(" + std::to_string(hWnd) + "," +
                  std::to_string(static_cast<std::int32_t>(after)) + "," + std::to_string(x) + "," +
                  std::to_string(y) + "," + std::to_string(cx) + "," + std::to_string(cy) + "," +
                  std::to_string(flags) + ")");
        return setWindowPosResult;
    }
    std::int32_t ShowCursor(bool show) override {
        log_.Note(std::string("ShowCursor(") + (show ? "true" : "false") + ")");
        return 0;
    }

private:
    CallLog& log_;
    std::int32_t width_;
    std::int32_t height_;
};

// The form's window. DoEvents runs the next scripted event, if any is left; passes through
// DoEvents past the budget fail the test, since a frame loop that was to end has not.
class FakeWindow final : public screen::Window {
public:
    explicit FakeWindow(CallLog& log) : log_(log) {}

    std::vector<std::function<void(screen::WindowEvents&)>> script;
    std::size_t passBudget = 1'000;
    float width = 1024, height = 768, left = 0, top = 0;

    float Width() const override { return width; }
    float Height() const override { return height; }
    void SetWidth(float w) override {
        log_.Note("SetWidth(" + std::to_string(static_cast<int>(w)) + ")");
        width = w;
    }
    void SetHeight(float h) override {
        log_.Note("SetHeight(" + std::to_string(static_cast<int>(h)) + ")");
        height = h;
    }
    screen::WindowHandle HWND() const override { return 7; }
    float Left() const override { return left; }
    float Top() const override { return top; }
    void Show() override { log_.Record("Show", "Show"); }
    void DoEvents(screen::WindowEvents& events) override {
        Spend(passes_, passBudget, "passes of the frame loop");
        log_.Note("DoEvents");
        if (next_ < script.size()) {
            script[next_++](events);
        }
    }
    [[noreturn]] void EndProgram() override {
        log_.Note("EndProgram");
        throw ProgramEnded{};
    }

private:
    CallLog& log_;
    std::size_t next_ = 0;
    std::size_t passes_ = 0;
};

}  // namespace fakes
