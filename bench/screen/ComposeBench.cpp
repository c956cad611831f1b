// What composing a frame of the rain costs on its own, in memory, with no X server: the rain's
// step with its draws recorded, and the composer writing the frame into one of two images in
// turn, beside the reference write of the same lines measured in the same run.
//
// Run: build/bench/screen/screen_compose_bench [frames per block] [band rows] [screen: 0 or 1]
// For each screen it prints the glyphs drawn and visible, the coverage pixels blended, the
// 64-byte lines drawn (L) and written, the CPU milliseconds per frame of the step with its
// recording and of the composing, the reference t_ref (those L lines written once each, in
// address order, with non-temporal stores) and the ratios to it; each time is the least over
// several blocks of frames. It prints figures and judges nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "bench/screen/RainFrames.h"
#include "screen/posix/SymbolGlyphs.h"

namespace {

using bench::Seconds;

struct Freer {
    void operator()(std::uint8_t* memory) const noexcept { std::free(memory); }
};
using Memory = std::unique_ptr<std::uint8_t, Freer>;

// Page-aligned like a shared-memory segment.
Memory Allocate(std::size_t bytes) {
    auto* memory =
        static_cast<std::uint8_t*>(std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    std::memset(memory, 0, bytes);
    return Memory(memory);
}

void Run(const bench::Scenario& scenario, int frames, int blocks, std::int32_t bandRows) {
    screen::core::FrameComposer composer(bandRows);
    composer.SetFrameSize(scenario.width, scenario.height);
    screen::posix::FontRasteriser fonts(bench::kDpi);
    bench::RecordingSurface back(composer, nullptr, fonts);
    bench::FixedSeedRandom random;
    rain::RainField field(random);
    bench::SetUpField(field, scenario);
    back.SetFont({"Symbol", static_cast<float>(field.CellWidth), 400, 2});

    const std::int32_t pitch = scenario.width * 4;
    const std::size_t bytes = std::size_t(pitch) * std::size_t(scenario.height);
    Memory images[3] = {Allocate(bytes), Allocate(bytes), Allocate(bytes)};
    const screen::Rect whole{0, 0, scenario.width, scenario.height};
    int slot = 0;
    screen::core::FrameComposer::Stats stats;
    double stepSeconds = 0;
    double composeSeconds = 0;
    const auto frame = [&] {
        const double t0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        field.StepFrame(back);
        const double t1 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        composer.Compose(slot, {images[slot].get(), pitch, scenario.width, scenario.height});
        const double t2 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        stats = composer.stats();
        stepSeconds += t1 - t0;
        composeSeconds += t2 - t1;
        slot ^= 1;
        back.BltColorFill(whole, 0);
    };

    // Every trail grows to its full length within a pass over the rows.
    for (int i = 0; i < 2 * scenario.rows + 10; ++i) {
        frame();
    }
    double bestStep = 1e9;
    double bestCompose = 1e9;
    double bestReference = 1e9;
    for (int block = 0; block < blocks; ++block) {
        stepSeconds = 0;
        composeSeconds = 0;
        for (int i = 0; i < frames; ++i) {
            frame();
        }
        bestStep = std::min(bestStep, stepSeconds / frames);
        bestCompose = std::min(bestCompose, composeSeconds / frames);
        const auto lines = bench::LineOffsets(composer.DrawnChunks(slot ^ 1), pitch);
        for (int i = 0; i < 5; ++i) {
            const double t0 = Seconds(CLOCK_MONOTONIC);
            bench::WriteLines(images[2].get(), lines, 0x0000FF00u * std::uint32_t(i & 1));
            bestReference = std::min(bestReference, Seconds(CLOCK_MONOTONIC) - t0);
        }
    }
    std::printf("%-42s band %d rows\n", scenario.name, bandRows);
    std::printf(
        "  glyphs %lld drawn, %lld visible; %lld coverage px; L %lld lines, %lld written\n",
        static_cast<long long>(stats.glyphsDrawn), static_cast<long long>(stats.glyphsVisible),
        static_cast<long long>(stats.coveragePixels), static_cast<long long>(stats.chunksDrawn),
        static_cast<long long>(stats.chunksWritten));
    std::printf(
        "  cpu per frame: step+record %6.3f ms  compose %6.3f ms   t_ref %6.3f ms   "
        "R_mem %5.2f (compose alone %5.2f)\n",
        bestStep * 1e3, bestCompose * 1e3, bestReference * 1e3,
        (bestStep + bestCompose) / bestReference, bestCompose / bestReference);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100;
    const int bandRows =
        argc > 2 ? std::atoi(argv[2]) : screen::core::FrameComposer::kDefaultBandRows;
    const int only = argc > 3 ? std::atoi(argv[3]) : -1;
    if (frames <= 0 || bandRows <= 0 || only >= int(std::size(bench::kScenarios))) {
        std::fprintf(stderr, "usage: %s [frames per block] [band rows] [screen: 0 or 1]\n",
                     argv[0]);
        return 2;
    }
    constexpr int kBlocks = 7;
    std::printf("composer alone, in memory: %d blocks of %d frames, least per block\n", kBlocks,
                frames);
    try {
        for (int i = 0; i < int(std::size(bench::kScenarios)); ++i) {
            if (only < 0 || only == i) {
                Run(bench::kScenarios[i], frames, kBlocks, bandRows);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark stopped: %s\n", error.what());
        return 1;
    }
    return 0;
}
