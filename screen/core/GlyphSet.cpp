#include "screen/core/GlyphSet.h"

#include <cstring>

namespace screen::core {

void GlyphSet::Add(std::uint8_t code, std::int32_t advance, const GlyphBitmap& bitmap) {
    Entry& entry = glyphs_[code];
    entry.advance = advance;
    entry.left = bitmap.left;
    entry.top = bitmap.top;
    entry.width = bitmap.width;
    entry.rows = bitmap.rows;
    // Rows padded with zeros to whole vectors, so that blending needs no tail of single
    // pixels; every glyph then starts at a multiple of 16 bytes too.
    entry.pitch = (entry.width + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const std::size_t bytes = std::size_t(entry.pitch) * std::size_t(entry.rows);
    if (coverage_.size() + bytes > kCacheBudgetBytes) {
        entry.kind = Kind::Uncached;
        return;
    }
    entry.kind = Kind::Cached;
    entry.offset = coverage_.size();
    coverage_.resize(coverage_.size() + bytes, 0);
    for (std::int32_t row = 0; row < entry.rows; ++row) {
        std::memcpy(coverage_.data() + entry.offset + std::size_t(row) * entry.pitch,
                    bitmap.coverage + std::ptrdiff_t(row) * bitmap.pitch, entry.width);
    }
    FindRowSpans(entry);
}

void GlyphSet::Seal() {
    coverage_.shrink_to_fit();
    spans_.shrink_to_fit();
}

void GlyphSet::FindRowSpans(Entry& entry) {
    entry.firstSpan = spans_.size();
    for (std::int32_t row = 0; row < entry.rows; ++row) {
        spans_.push_back(CoveredSpan(
            coverage_.data() + entry.offset + std::size_t(row) * entry.pitch, entry.width));
    }
}

}  // namespace screen::core
