// The rain of a scenario drawn through the display module on a platform, as the program draws it,
// with its draws recorded into a composer of the benchmark's own for the frame's figures; only
// while they are gathered, never while the frames are timed. The frame benchmarks of every
// platform draw it, so that they measure the same frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/screen/RainFrames.h"
#include "screen/modulDirectX.h"

namespace bench {

class IgnoredEvents final : public screen::WindowEvents {
public:
    void KeyDown(std::int32_t, std::int32_t) override {}
    void Unload(std::int32_t&) override {}
};

class DisplayedRain {
public:
    // Draws on window with the glyphs of fonts, which the recording shares with the display.
    DisplayedRain(screen::Platform& platform, screen::Window& window, const Scenario& scenario,
                  screen::core::GlyphSource& fonts)
        : scenario_(scenario), window_(window), display_(platform), field_(random_) {
        screen::Font font{"Symbol", 24.75F, 400, 2};
        display_.InitDisplay(window.HWND(), font);
        window.Show();
        screen::SurfaceDesc desc;
        display_.PrimarySurface->GetSurfaceDesc(desc);
        if (desc.width != scenario.width || desc.height != scenario.height) {
            throw std::runtime_error("the window is " + std::to_string(desc.width) + " x " +
                                     std::to_string(desc.height) + " pixels, not the screen's");
        }
        SetUpField(field_, scenario);
        font.Size = field_.CellWidth;
        shadow_.SetFrameSize(scenario.width, scenario.height);
        recorded_ = std::make_unique<RecordingSurface>(shadow_, display_.BackSurface.get(), fonts);
        recorded_->SetFont(font);
        recorded_->recording = false;
        // Every trail grows to its full length within a pass over the rows; off the display,
        // since a compositor would show those frames at its own pace. A few frames on the
        // display then bring its damage to the rain's.
        RecordingSurface nowhere(shadow_, nullptr, fonts);
        nowhere.recording = false;
        nowhere.SetFont(font);
        for (int i = 0; i < 2 * scenario.rows + 10; ++i) {
            field_.StepFrame(nowhere);
        }
        for (int i = 0; i < 10; ++i) {
            Frame();
        }
    }
    DisplayedRain(const DisplayedRain&) = delete;
    DisplayedRain& operator=(const DisplayedRain&) = delete;

    int cellWidth() const { return field_.CellWidth; }

    // The frame's figures, averaged over a few frames, and the lines that the last one drew.
    struct Figures {
        double characters = 0;
        double drawn = 0;
        double visible = 0;
        double coverage = 0;
        double lines = 0;
        std::vector<std::size_t> lastLines;
    };
    Figures Gather() {
        constexpr int kFrames = 10;
        const std::int32_t pitch = scenario_.width * 4;
        std::vector<std::uint8_t> memory(std::size_t(pitch) * scenario_.height + 64);
        auto* image =
            memory.data() + (64 - reinterpret_cast<std::uintptr_t>(memory.data()) % 64) % 64;
        Figures figures;
        recorded_->recording = true;
        recorded_->characters = 0;
        for (int i = 0; i < kFrames; ++i) {
            Step();
            shadow_.Compose(0, {image, pitch, scenario_.width, scenario_.height});
            const auto& stats = shadow_.stats();
            figures.drawn += static_cast<double>(stats.glyphsDrawn) / kFrames;
            figures.visible += static_cast<double>(stats.glyphsVisible) / kFrames;
            figures.coverage += static_cast<double>(stats.coveragePixels) / kFrames;
            figures.lines += static_cast<double>(stats.chunksDrawn) / kFrames;
            figures.lastLines = LineOffsets(shadow_.DrawnChunks(0), pitch);
            Flip();
            Clear();
        }
        recorded_->recording = false;
        figures.characters = static_cast<double>(recorded_->characters) / kFrames;
        return figures;
    }

    // A frame as the program draws it, in its parts, which a benchmark may time apart.
    void Frame() {
        Step();
        Flip();
        Clear();
    }
    void Step() { field_.StepFrame(*recorded_); }
    void Flip() { display_.PrimarySurface->Flip(*display_.BackSurface, screen::DDFLIP_WAIT); }
    // The back surface cleared for the next frame, and the window's events taken.
    void Clear() {
        display_.ClearSurface(*recorded_);
        window_.DoEvents(events_);
    }

private:
    const Scenario& scenario_;
    screen::Window& window_;
    screen::modulDirectX display_;
    FixedSeedRandom random_;
    rain::RainField field_;
    screen::core::FrameComposer shadow_;
    // Draws into the display's back surface, which InitDisplay makes.
    std::unique_ptr<RecordingSurface> recorded_;
    IgnoredEvents events_;
};

// The line of a frame's figures that every frame benchmark prints first. The characters are the
// rain's; the glyphs drawn are those of them that the platform's symbol font has.
inline void PrintFigures(const DisplayedRain::Figures& figures) {
    std::printf(
        "  glyphs %.0f drawn of %.0f characters, %.0f visible; %.0f coverage px; L %.0f lines\n",
        figures.drawn, figures.characters, figures.visible, figures.coverage, figures.lines);
}

}  // namespace bench
