// What a frame of the rain costs on the SDL layer, without the wait for the refresh.
//
// Run: build/bench/screen/screen_frame_bench [frames]
// It needs Xvfb (package xvfb) and starts one of its own for each screen size, so it runs on a
// machine without a display; DISPLAY is not used. For each size it prints the glyphs drawn per
// frame and the wall and CPU milliseconds per frame (CPU of all the program's threads), for the
// rain (StepFrame, flip, clear, events) and for a loop that only flips and clears, the floor
// that presenting a frame costs by itself. It prints figures and never fails on a slow machine.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "rain/RainField.h"
#include "screen/modulDirectX.h"
#include "screen/sdl/SdlPlatform.h"
#include "tests/screen/sdl/XvfbServer.h"

namespace {

struct Scenario {
    const char* name;
    int width;
    int height;
    std::uint8_t columns;
    std::uint8_t rows;
    std::uint8_t fadeMin;
    std::uint8_t fadeMax;
};

// Counts the glyphs that the rain draws on its way to the real back surface.
class CountingSurface final : public screen::Surface {
public:
    explicit CountingSurface(screen::Surface& surface) : surface_(surface) {}

    void Flip(screen::Surface& target, std::int32_t flags) override {
        surface_.Flip(target, flags);
    }
    std::shared_ptr<screen::Surface> GetAttachedSurface(const screen::SurfaceCaps& caps) override {
        return surface_.GetAttachedSurface(caps);
    }
    void GetSurfaceDesc(screen::SurfaceDesc& desc) override { surface_.GetSurfaceDesc(desc); }
    std::int32_t BltColorFill(const screen::Rect& rect, screen::Colour colour) override {
        return surface_.BltColorFill(rect, colour);
    }
    void SetFont(const screen::Font& font) override { surface_.SetFont(font); }
    void SetForeColor(screen::Colour colour) override { surface_.SetForeColor(colour); }
    void DrawText(std::int32_t x, std::int32_t y, std::u16string_view text, bool unused) override {
        ++glyphs;
        surface_.DrawText(x, y, text, unused);
    }

    long glyphs = 0;

private:
    screen::Surface& surface_;
};

class IgnoredEvents final : public screen::WindowEvents {
public:
    void KeyDown(std::int32_t, std::int32_t) override {}
    void Unload(std::int32_t&) override {}
};

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

template <class Frame>
Cost Measure(int frames, Frame&& frame) {
    const double wall = Seconds(CLOCK_MONOTONIC);
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < frames; ++i) {
        frame();
    }
    return {(Seconds(CLOCK_MONOTONIC) - wall) * 1e3 / frames,
            (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1e3 / frames};
}

// The program's generator left at its built-in seed, so that every run draws the same rain.
class FixedSeedRandom final : public rain::UniformRandom {
public:
    void SeedFromClock() override {}
    float Next() override { return generator_.Next(); }

private:
    rain::ClockSeededRandom generator_;
};

void Run(const Scenario& scenario, int frames) {
    const sdltest::XvfbServer server(std::to_string(scenario.width) + "x" +
                                     std::to_string(scenario.height) + "x24");
    screen::sdl::SdlPlatform platform(screen::sdl::SdlPlatform::Options{.paceFlips = false});
    screen::Window& window = platform.MainWindow();
    screen::modulDirectX display(platform);
    screen::Font font{"Symbol", 24.75F, 400, 2};
    display.InitDisplay(window.HWND(), font);
    window.Show();

    FixedSeedRandom random;
    rain::RainField field(random);
    field.ColumnsAcross = scenario.columns;
    field.RowsDown = scenario.rows;
    field.FadeMin = scenario.fadeMin;
    field.FadeMax = scenario.fadeMax;
    field.SeedField();
    field.CellWidth =
        rain::CellPitch(scenario.width, scenario.height, scenario.columns, scenario.rows);
    field.CellHeight = field.CellWidth;
    font.Size = field.CellWidth;
    display.BackSurface->SetFont(font);

    screen::Surface& primary = *display.PrimarySurface;
    screen::Surface& back = *display.BackSurface;
    CountingSurface counted(back);
    IgnoredEvents events;
    const auto rainFrame = [&] {
        field.StepFrame(counted);
        primary.Flip(back, screen::DDFLIP_WAIT);
        display.ClearSurface(back);
        window.DoEvents(events);
    };
    const auto emptyFrame = [&] {
        primary.Flip(back, screen::DDFLIP_WAIT);
        display.ClearSurface(back);
        window.DoEvents(events);
    };

    // Every trail grows to its full length within a pass over the rows.
    for (int i = 0; i < 2 * scenario.rows + 10; ++i) {
        rainFrame();
    }
    counted.glyphs = 0;
    const Cost rainCost = Measure(frames, rainFrame);
    const double glyphs = static_cast<double>(counted.glyphs) / frames;
    const Cost floorCost = Measure(frames, emptyFrame);

    std::printf("%-34s %6.0f glyphs/frame of %d px pitch\n", scenario.name, glyphs,
                field.CellWidth);
    std::printf("  rain  (step, flip, clear):  wall %6.2f ms  cpu %6.2f ms per frame\n",
                rainCost.wallMs, rainCost.cpuMs);
    std::printf("  floor (flip, clear only):   wall %6.2f ms  cpu %6.2f ms per frame\n",
                floorCost.wallMs, floorCost.cpuMs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
        return 2;
    }
    const Scenario scenarios[] = {
        {"1920x1080, 50 x 30 cells, fade 10..20", 1920, 1080, 50, 30, 10, 20},
        {"3840x2160, 255 x 255 cells, fade 10..20", 3840, 2160, 255, 255, 10, 20},
    };
    std::printf("%d frames each, flips not paced, own Xvfb per size\n", frames);
    try {
        for (const Scenario& scenario : scenarios) {
            Run(scenario, frames);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
        return 1;
    }
    return 0;
}
