/*
 * Turns the chunk masks of two successive frames into a short list of rectangles to send. Each
 * call sweeps the bands downwards, noting where a column's run of changed chunks starts and
 * emitting it where it ends, while a running cost decides whether the whole frame would be
 * cheaper. The new masks then replace the stored ones, so Parts must be called for each composed
 * frame in turn.
 */
#include "screen/core/WindowDamage.h"

#include <algorithm>
#include <bit>

namespace screen::core {

namespace {

// What one more put request costs the X server, in pixels it copies in the same time: about
// 2 microseconds against 0.4 nanoseconds a pixel, measured on Xvfb at 4K.
constexpr std::int64_t kPixelsPerRequest = 4096;

}  // namespace

bool WindowDamage::Parts(const FrameComposer& composed, std::int32_t width, std::int32_t height,
                         std::vector<Rect>& parts) {
    parts.clear();
    const std::vector<std::uint64_t>& drawn = composed.BandsDrawn();
    const std::int32_t bandRows = composed.bandRows();
    const std::int32_t words = composed.bandWords();
    const std::int32_t bands = (height + bandRows - 1) / bandRows;
    // Zero bands would match an empty record, so the size is tested as well.
    if (drawn.size() != std::size_t(bands) * std::size_t(words) || width <= 0 || height <= 0) {
        known_ = false;
        return false;
    }
    // Compared before the members below take the new size.
    const bool known = known_ && width == width_ && height == height_;
    width_ = width;
    height_ = height;
    known_ = true;
    if (!known) {
        shown_ = drawn;
        return false;
    }
    const std::int32_t chunk = FrameComposer::kChunkPixels;
    // Old entries may stay: a column's start is written before its end reads it.
    runStart_.resize(std::size_t(words) * 64);
    std::int64_t cost = 0;
    const std::int64_t whole = std::int64_t{width} * height;
    // The run last ended, in chunks and bands, held back while the next column may extend it.
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = -1;
    const auto flush = [&] {
        if (bottom < 0) {
            return;
        }
        // The last chunk and band can overhang the image: at width 1000, 63 chunks reach 1008 and
        // are cut to 1000.
        const Rect part{left * chunk, top * bandRows, std::min(right * chunk, width),
                        std::min(bottom * bandRows, height)};
        cost += std::int64_t{part.right - part.left} * (part.bottom - part.top) + kPixelsPerRequest;
        parts.push_back(part);
        bottom = -1;
    };
    const auto changed = [&](std::int32_t band, std::int32_t word) -> std::uint64_t {
        if (band < 0 || band >= bands) {
            return 0;
        }
        const std::size_t at = std::size_t(band) * words + word;
        // A chunk drawn only last time counts too, since it has to go back to black.
        return drawn[at] | shown_[at];
    };
    // One band past the last reads as unchanged, which ends the runs that reach the bottom edge.
    for (std::int32_t band = 0; band <= bands && cost < whole; ++band) {
        for (std::int32_t word = 0; word < words; ++word) {
            const std::uint64_t now = changed(band, word);
            const std::uint64_t before = changed(band - 1, word);
            for (std::uint64_t ended = before & ~now; ended != 0; ended &= ended - 1) {
                const std::int32_t column = word * 64 + std::countr_zero(ended);
                const std::int32_t start = runStart_[std::size_t(column)];
                // Columns 3 and 4, both changed in bands 2 to 4, end at band 5 and become one
                // part, with right at 5.
                if (bottom == band && top == start && right == column) {
                    ++right;
                    continue;
                }
                flush();
                left = column;
                right = column + 1;
                top = start;
                bottom = band;
            }
            for (std::uint64_t started = now & ~before; started != 0; started &= started - 1) {
                runStart_[std::size_t(word * 64 + std::countr_zero(started))] = band;
            }
        }
    }
    flush();
    // Only now, as the sweep reads the old masks; a frame sent whole is remembered too.
    shown_ = drawn;
    if (cost >= whole) {
        parts.clear();
        return false;
    }
    return true;
}

}  // namespace screen::core
