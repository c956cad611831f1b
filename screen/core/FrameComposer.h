// The back buffer as a record of what was drawn into it, written into a presented image only at
// the flip. The X server has read the whole image by then, so none of it is in this process's
// cache: drawing glyph by glyph into it would wait on memory for almost every row of every
// glyph. Composing a band of rows at a time in a buffer that stays in cache, then streaming
// out only the cache lines that changed, touches each line of the image once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "screen/core/Blend.h"
#include "screen/core/GlyphBitmap.h"
#include "screen/platform.h"

namespace screen::core {

class FrameComposer {
public:
    // Images are used in turn; each remembers what was drawn into it the last time.
    static constexpr int kSlots = 2;
    static constexpr std::int32_t kChunkPixels = 16;  // 64 bytes: a cache line
    static constexpr std::int32_t kDefaultBandRows = 16;

    explicit FrameComposer(std::int32_t bandRows = kDefaultBandRows);

    // The size of the frame that draws are clipped to and that a black fill must cover to
    // start the frame afresh.
    void SetFrameSize(std::int32_t width, std::int32_t height);
    std::int32_t width() const noexcept { return width_; }
    std::int32_t height() const noexcept { return height_; }

    // Drawing only records, in order. A fill of 0 over the whole frame forgets everything
    // recorded before it; the record otherwise lasts across Compose calls, as the pixels of a
    // real back buffer would.
    void Fill(const Rect& rect, std::uint32_t pixel);
    void Clear();
    // Blends the glyph with its top-left at (x, y) of the text origin. A glyph in the cache's
    // layout (spans present, rows padded to a multiple of 16 bytes with zeros) is referred to
    // and must stay valid until the record is cleared (see KeepAlive); any other is copied.
    void Draw(std::int32_t x, std::int32_t y, const GlyphBitmap& glyph, std::uint32_t pixel);
    // Holds owner (the glyph set a Draw referred to) until the record is cleared.
    void KeepAlive(std::shared_ptr<const void> owner);

    // Writes the recorded frame into a 32-bit image: every pixel of it ends up as blending the
    // record in order over black would make it, with the image's opaque bits set. The image
    // must be the one used for slot the last time, unchanged since, or it is written whole. Throws
    // std::out_of_range for a slot other than 0 to kSlots - 1.
    void Compose(int slot, const PixelTarget& image);
    // The image of slot holds something unknown now (lost, replaced or drawn by others).
    void Forget(int slot);
    // The image of slot was last composed by other: what other knew of it passes to this
    // composer, and other forgets it.
    void TakeOver(int slot, FrameComposer& other);

    struct Stats {
        std::int64_t glyphsDrawn = 0;     // Draw calls since the record was cleared
        std::int64_t glyphsVisible = 0;   // of them, those that reach into the frame
        std::int64_t coveragePixels = 0;  // glyph pixels within spans and the image, last Compose
        std::int64_t chunksDrawn = 0;     // 64-byte chunks the last Compose drew into
        std::int64_t chunksWritten = 0;   // and those it wrote: drawn now or last time
    };
    const Stats& stats() const noexcept { return stats_; }
    // The (row, chunk) of each chunk drawn by the last Compose into slot, in address order.
    std::vector<std::pair<std::int32_t, std::int32_t>> DrawnChunks(int slot) const;
    // For each band of bandRows() rows of the last Compose's image, from the top, the chunks
    // that any of its rows drew into: bandWords() mask words a band, bit i of word w standing
    // for the chunk 64 w + i. Empty when the last Compose wrote nothing.
    const std::vector<std::uint64_t>& BandsDrawn() const noexcept { return bandsDrawn_; }
    std::int32_t bandRows() const noexcept { return bandRows_; }
    std::int32_t bandWords() const noexcept { return words_; }

private:
    using Mask = std::uint64_t;
    enum class Kind : std::uint8_t { Fill, Glyph, CopiedGlyph };

    // A fill keeps its clipped rectangle in left, top, width, rows.
    struct Op {
        Kind kind = Kind::Fill;
        std::uint32_t pixel = 0;
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t width = 0;
        std::int32_t rows = 0;
        std::int32_t pitch = 0;
        const std::uint8_t* coverage = nullptr;  // for a copy: set when composing
        const RowSpan* spans = nullptr;
        std::size_t arenaCoverage = 0;
        std::size_t arenaSpans = 0;
    };

    struct Slot {
        const std::uint8_t* pixels = nullptr;
        std::int32_t pitch = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint32_t opaque = 0;
        bool known = false;
        std::vector<Mask> drawn;  // per row, the chunks that may differ from 0
    };

    void CopyGlyph(std::int32_t left, std::int32_t top, const GlyphBitmap& glyph,
                   std::uint32_t pixel);
    void Prepare(Slot& slot, const PixelTarget& image);
    void SortIntoBands(std::int32_t width, std::int32_t height);
    template <bool Plane>
    void ComposeBands(Slot& slot, const PixelTarget& image, int channel);
    void DrawGlyph(const Op& op, std::int32_t bandTop, std::int32_t bandBottom, std::int32_t width);
    void DrawGlyphPlane(const Op& op, std::int32_t bandTop, std::int32_t bandBottom,
                        std::int32_t width, int channel);
    template <bool Plane>
    void DrawFill(const Op& op, std::int32_t bandTop, std::int32_t bandBottom, std::int32_t width,
                  int channel);
    void MarkDrawn(std::int32_t bandRow, std::int32_t begin, std::int32_t end);

    std::int32_t bandRows_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;

    std::vector<Op> ops_;
    std::vector<std::uint8_t> arena_;  // glyphs rasterised as they were drawn
    std::vector<RowSpan> arenaSpans_;
    std::vector<std::shared_ptr<const void>> owners_;
    Slot slots_[kSlots];
    Stats stats_;

    // Composing state, kept to spare allocations from frame to frame.
    std::vector<std::int32_t> bandFirst_;  // per band, its first entry in bandOps_
    std::vector<std::int32_t> bandOps_;
    std::vector<std::int32_t> bandNext_;
    std::int32_t words_ = 0;               // mask words per row
    std::int32_t stride_ = 0;              // of the band buffer's rows, in its elements
    std::vector<std::uint8_t> plane_;      // one channel, a byte a pixel, 16 spare each side
    std::vector<std::uint32_t> pixels_;    // whole pixels, when more than one channel is lit
    std::vector<Mask> now_;                // per band row, the chunks drawn in this frame
    std::vector<Mask> bandsDrawn_;         // per band, the chunks any of its rows drew
    std::vector<std::int32_t> hullBegin_;  // per band row, the drawn columns' hull
    std::vector<std::int32_t> hullEnd_;
};

}  // namespace screen::core
