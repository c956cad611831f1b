// The glyphs of one font at one size as the flipping chain draws them, and where a platform's
// font engine hands them over. The cache is the same for every engine; only rasterising differs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "screen/core/GlyphBitmap.h"
#include "screen/platform.h"

namespace screen::core {

// The 256 codes of one face at one size. Glyphs are cached when the set is built; only sizes so
// large that the bitmaps would pass the cache budget (a handful of cells fill the screen then)
// leave some glyphs to be rasterised when they are drawn.
class GlyphSet {
public:
    virtual ~GlyphSet() = default;
    GlyphSet(const GlyphSet&) = delete;
    GlyphSet& operator=(const GlyphSet&) = delete;

    std::int32_t Advance(std::uint8_t code) const noexcept { return glyphs_[code].advance; }

    // Calls draw(const GlyphBitmap&) for the glyph of code unless the font has none.
    template <class Draw>
    void Visit(std::uint8_t code, Draw&& draw) {
        const Entry& entry = glyphs_[code];
        if (entry.kind == Kind::Cached) {
            draw(Bitmap(entry));
        } else if (entry.kind == Kind::Uncached) {
            GlyphBitmap bitmap;
            if (RenderNow(code, bitmap)) {
                draw(bitmap);
            }
        }
    }

    static constexpr std::size_t kCacheBudgetBytes = std::size_t{64} << 20;

protected:
    GlyphSet() = default;

    // Takes the glyph of code as the engine rasterised it (no spans needed): copied into the
    // cache while it fits the budget, else left to RenderNow. A code never added has no glyph.
    void Add(std::uint8_t code, std::int32_t advance, const GlyphBitmap& bitmap);
    // Frees what building the cache left spare.
    void Seal();
    // Rasterises the glyph of a code that Add left out of the cache, valid until the next call;
    // false when it has no pixels.
    virtual bool RenderNow(std::uint8_t code, GlyphBitmap& bitmap) = 0;

private:
    enum class Kind : std::uint8_t { Missing, Cached, Uncached };
    struct Entry {
        Kind kind = Kind::Missing;
        std::int32_t advance = 0;
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t width = 0;
        std::int32_t rows = 0;
        std::int32_t pitch = 0;
        std::size_t offset = 0;
        std::size_t firstSpan = 0;
    };

    GlyphBitmap Bitmap(const Entry& entry) const noexcept {
        return {coverage_.data() + entry.offset,
                entry.pitch,
                entry.left,
                entry.top,
                entry.width,
                entry.rows,
                spans_.data() + entry.firstSpan};
    }
    void FindRowSpans(Entry& entry);

    std::array<Entry, 256> glyphs_{};
    std::vector<std::uint8_t> coverage_;
    std::vector<RowSpan> spans_;
};

// Where the chain gets the glyphs of the font a surface is set to: a platform's font engine.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;

    // Throws DisplayError when the font cannot be found or rasterised.
    virtual std::shared_ptr<GlyphSet> Glyphs(const Font& font) = 0;
};

}  // namespace screen::core
