// What a frame of the rain costs on the Win32 layer: the Linux frame benchmark's rain, through the
// display module on the screen saver's own full-screen window and the GDI presenter (the band
// composer writing into a DIB section, the changed bands put on the window with BitBlt), frames
// back to back. It runs under Wine, where bench/wine_frame_bench.py starts it beside the Linux
// benchmark.
//
// Run: screen_frame_bench.exe SCREEN [frames per block] [blocks] [--handshake]
// SCREEN is 0 or 1, a screen of the Linux benchmark's, which the virtual screen must match, or
// "any" for the screen as it is with the default cells. The glyphs are those of the symbol font,
// as the screen saver's; Wine's own lacks many that Linux's has, so that the same rain draws
// fewer glyphs here. Blocks of
// two kinds take turns: frames as the program draws them, and the same frames without the put (the
// presenter leaves the window alone), so that what the put costs is the difference. For each kind
// it prints the wall time a frame of its parts, by QueryPerformanceCounter: the step, the composer
// (from the image's acquiring to its presenting, the damage arithmetic included), the put (the
// settling before the acquiring and the BitBlt of the bands), and the clear with the window's
// messages, where Wine sends what the window shows to the X server. Each figure is the least over
// the blocks of its kind.
//
// Wine counts a process's CPU time in steps of 10 ms, too coarse for a frame, so the CPU figures
// are read from outside: with --handshake the program writes "block KIND" before each block and
// waits for a line on its input, and writes "end" after it, so that the driver reads the CPU
// clocks of this process, of the wineserver and of the X server around exactly the block's
// frames. It prints figures and judges nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "bench/screen/DisplayedRain.h"
#include "bench/screen/RainFrames.h"
#include "screen/core/Display.h"
#include "screen/win32/DpiAwareness.h"
#include "screen/win32/GdiGlyphs.h"
#include "screen/win32/GdiPresenter.h"
#include "screen/win32/ScreenWindow.h"

namespace {

using screen::core::Presenter;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The layer's presenter, its put timed apart from the composing between the image's acquiring and
// its presenting, and left out on request.
class TimedPresenter final : public Presenter {
public:
    explicit TimedPresenter(screen::win32::Win32Window& window) : inner_(window) {}

    void Prepare() override { inner_.Prepare(); }
    screen::core::PixelSize WindowSize() const override { return inner_.WindowSize(); }
    bool Seen(std::int64_t now) override { return inner_.Seen(now); }
    void WaitUntil(std::int64_t deadline) override { inner_.WaitUntil(deadline); }
    bool TakeExposure() override { return inner_.TakeExposure(); }
    Image Acquire(std::int32_t width, std::int32_t height) override {
        const double start = Now();
        const Image image = inner_.Acquire(width, height);
        acquired_ = Now();
        putSeconds += acquired_ - start;
        return image;
    }
    void Present() override {
        const screen::core::PixelSize size = inner_.WindowSize();
        const screen::Rect whole{0, 0, size.width, size.height};
        Count({&whole, 1});
        Timed([this] { inner_.Present(); });
    }
    void Present(std::span<const screen::Rect> parts) override {
        Count(parts);
        Timed([this, parts] { inner_.Present(parts); });
    }
    std::uint32_t MapColour(screen::Colour colour) const noexcept override {
        return inner_.MapColour(colour);
    }

    bool put = true;
    double composeSeconds = 0;
    double putSeconds = 0;
    // What the frames put, summed: the rectangles, their pixels, and the pixels of each frame's
    // bounding box of them, which is what Wine's window surface sends the X server at its next
    // flush.
    double rectangles = 0;
    double pixels = 0;
    double boundingPixels = 0;

private:
    void Count(std::span<const screen::Rect> parts) {
        if (!put || parts.empty()) {
            return;
        }
        screen::Rect box = parts.front();
        for (const screen::Rect& part : parts) {
            pixels += double(part.right - part.left) * double(part.bottom - part.top);
            box = {std::min(box.left, part.left), std::min(box.top, part.top),
                   std::max(box.right, part.right), std::max(box.bottom, part.bottom)};
        }
        rectangles += double(parts.size());
        boundingPixels += double(box.right - box.left) * double(box.bottom - box.top);
    }

    template <class Put>
    void Timed(Put present) {
        const double start = Now();
        composeSeconds += start - acquired_;
        if (put) {
            present();
        }
        putSeconds += Now() - start;
    }

    screen::win32::GdiPresenter inner_;
    double acquired_ = 0;
};

// The Win32 layer as the screen saver's platform makes it, with the presenter timed and the
// flips unpaced: the window over the virtual screen, GDI's glyphs.
class TimedPlatform final : public screen::Platform {
public:
    TimedPlatform() : window_(screen::core::kTwipsPerPixel) {
        auto presenter = std::make_unique<TimedPresenter>(window_);
        presenter_ = presenter.get();
        display_ = std::make_shared<screen::core::Display>(
            window_, std::move(presenter), std::make_unique<screen::win32::GdiGlyphs>(), false,
            screen::core::kTwipsPerPixel);
    }
    ~TimedPlatform() override {
        display_->Close();
        window_.GiveBack();
    }
    TimedPlatform(const TimedPlatform&) = delete;
    TimedPlatform& operator=(const TimedPlatform&) = delete;

    screen::Window& MainWindow() { return window_; }
    TimedPresenter& presenter() { return *presenter_; }
    screen::core::PixelSize size() { return window_.ScreenSize(); }

    std::shared_ptr<screen::DirectX> CreateDirectX() override {
        return screen::core::CreateDirectX(display_);
    }
    screen::ScreenMetrics Screen() override {
        return screen::core::MetricsOf(window_.ScreenSize(), display_->twipsPerPixel());
    }
    // The benchmark never moves its window.
    std::int32_t SetWindowPos(screen::WindowHandle, screen::WindowHandle, std::int32_t,
                              std::int32_t, std::int32_t, std::int32_t, std::uint32_t) override {
        return 0;
    }
    std::int32_t ShowCursor(bool show) override { return display_->ShowCursor(show); }

private:
    screen::win32::ScreenWindow window_;
    TimedPresenter* presenter_ = nullptr;
    std::shared_ptr<screen::core::Display> display_;
};

// Wall milliseconds a frame of a block's parts.
struct Parts {
    double step = 1e9;
    double compose = 1e9;
    double put = 1e9;
    double clear = 1e9;
    double frame = 1e9;

    void KeepLeast(const Parts& block) {
        step = std::min(step, block.step);
        compose = std::min(compose, block.compose);
        put = std::min(put, block.put);
        clear = std::min(clear, block.clear);
        frame = std::min(frame, block.frame);
    }
};

// The driver's turn before and after a block; without a handshake, none.
class Handshake {
public:
    explicit Handshake(bool on) : on_(on) {}

    void Before(const char* kind) const {
        if (!on_) {
            return;
        }
        std::printf("block %s\n", kind);
        std::fflush(stdout);
        char line[64];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            throw std::runtime_error("the driver's input ended before a block");
        }
    }
    void After() const {
        if (on_) {
            std::printf("end\n");
            std::fflush(stdout);
        }
    }

private:
    bool on_;
};

Parts Block(bench::DisplayedRain& rain, TimedPresenter& presenter, int frames) {
    presenter.composeSeconds = 0;
    presenter.putSeconds = 0;
    double step = 0;
    double clear = 0;
    const double start = Now();
    for (int i = 0; i < frames; ++i) {
        const double t0 = Now();
        rain.Step();
        const double t1 = Now();
        rain.Flip();
        const double t2 = Now();
        rain.Clear();
        step += t1 - t0;
        clear += Now() - t2;
    }
    const double wall = Now() - start;
    const double perFrame = 1e3 / frames;
    return {step * perFrame, presenter.composeSeconds * perFrame, presenter.putSeconds * perFrame,
            clear * perFrame, wall * perFrame};
}

void PrintParts(const char* kind, const Parts& parts) {
    std::printf(
        "  %-14s wall per frame: step %.3f ms   compose %.3f ms   put %.3f ms   clear+messages "
        "%.3f ms   frame %.3f ms\n",
        kind, parts.step, parts.compose, parts.put, parts.clear, parts.frame);
}

struct Options {
    std::optional<int> screen;  // none: the screen as it is
    int frames = 50;
    int blocks = 10;
    bool handshake = false;
};

// SCREEN [frames] [blocks] [--handshake]; nothing when they are wrong.
std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--handshake") {
            options.handshake = true;
        } else if (positional == 0) {
            if (argument != "any") {
                options.screen = std::atoi(argument.c_str());
            }
            ++positional;
        } else if (positional == 1 || positional == 2) {
            (positional == 1 ? options.frames : options.blocks) = std::atoi(argument.c_str());
            ++positional;
        } else {
            return std::nullopt;
        }
    }
    const int screens = int(std::size(bench::kScenarios));
    if (positional == 0 || options.frames <= 0 || options.blocks <= 0 ||
        (options.screen && (*options.screen < 0 || *options.screen >= screens))) {
        return std::nullopt;
    }
    return options;
}

void Run(const bench::Scenario& scenario, TimedPlatform& platform, const Options& options) {
    const Handshake handshake(options.handshake);
    screen::win32::GdiGlyphs fonts;
    bench::DisplayedRain rain(platform, platform.MainWindow(), scenario, fonts);
    const bench::DisplayedRain::Figures figures = rain.Gather();
    TimedPresenter& presenter = platform.presenter();
    presenter.rectangles = presenter.pixels = presenter.boundingPixels = 0;

    Parts put;
    Parts unput;
    for (int block = 0; block < options.blocks; ++block) {
        presenter.put = true;
        handshake.Before("frames");
        put.KeepLeast(Block(rain, presenter, options.frames));
        handshake.After();
        presenter.put = false;
        handshake.Before("unput");
        unput.KeepLeast(Block(rain, presenter, options.frames));
        handshake.After();
    }
    presenter.put = true;

    std::printf("%-42s cells of %d px\n", scenario.name, rain.cellWidth());
    bench::PrintFigures(figures);
    PrintParts("frames", put);
    PrintParts("without put", unput);
    const double frames = double(options.blocks) * options.frames;
    std::printf("  put a frame: %.1f rectangles, %.0f px; their bounding box %.0f px\n",
                presenter.rectangles / frames, presenter.pixels / frames,
                presenter.boundingPixels / frames);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = Parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s 0|1|any [frames per block] [blocks] [--handshake]\n",
                     argv[0]);
        return 2;
    }
    try {
        screen::win32::BecomeDpiAware();
        TimedPlatform platform;
        bench::Scenario scenario = bench::kScenarios[options->screen.value_or(0)];
        std::string name;
        if (!options->screen) {
            const screen::core::PixelSize size = platform.size();
            name = std::to_string(size.width) + "x" + std::to_string(size.height) +
                   ", 50 x 30 cells, fade 10..20";
            scenario.name = name.c_str();
            scenario.width = size.width;
            scenario.height = size.height;
        }
        std::printf(
            "Win32 layer under Wine: %d blocks of %d frames each, least per block, frames back "
            "to back\n",
            options->blocks, options->frames);
        std::fflush(stdout);
        Run(scenario, platform, *options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
        return 1;
    }
    return 0;
}
