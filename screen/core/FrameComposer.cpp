#include "screen/core/FrameComposer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

#include <emmintrin.h>

namespace screen::core {

namespace {

constexpr std::int32_t kVector = 16;  // bytes of coverage a kernel step takes
constexpr std::int32_t kMargin = 16;  // spare plane bytes each side of a band row

constexpr std::int32_t RoundUp(std::int32_t value, std::int32_t step) {
    return (value + step - 1) / step * step;
}

void CheckSlot(int slot) {
    if (slot < 0 || slot >= FrameComposer::kSlots) {
        throw std::out_of_range("FrameComposer: no image slot " + std::to_string(slot));
    }
}

// The chunks of a row of width pixels, and the mask words that hold one bit for each.
constexpr std::int32_t RowChunks(std::int32_t width) {
    return RoundUp(width, FrameComposer::kChunkPixels) / FrameComposer::kChunkPixels;
}
constexpr std::int32_t MaskWords(std::int32_t width) {
    return RoundUp(RowChunks(width), 64) / 64;
}

// The byte lane of a pixel that every recorded colour keeps to, or -1 when they use several.
int SingleChannel(std::uint32_t used) {
    for (int channel : {1, 0, 2, 3}) {
        if ((used & ~(0xFFu << (8 * channel))) == 0) {
            return channel;
        }
    }
    return -1;
}

// Sets the bits of chunks [first, last) in a row's mask.
inline void SetChunks(std::uint64_t* mask, std::int32_t first, std::int32_t last) {
    if (last - first < 64 - (first & 63)) {  // within one word, as a glyph row nearly always is
        mask[first >> 6] |= ((std::uint64_t{1} << (last - first)) - 1) << (first & 63);
        return;
    }
    while (first < last) {
        const std::int32_t word = first >> 6;
        const std::int32_t stop = std::min(last, (word + 1) << 6);
        const std::int32_t count = stop - first;
        const std::uint64_t ones =
            count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
        mask[word] |= ones << (first & 63);
        first = stop;
    }
}

// Bits set in a mask word, without the library call that a build for the oldest x86-64 makes of
// std::popcount.
constexpr std::int64_t CountBits(std::uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555u);
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::int64_t>((bits * 0x0101010101010101u) >> 56);
}

struct Lanes {
    __m128i zero = _mm_setzero_si128();
    __m128i half = _mm_set1_epi16(128);
    __m128i scale = _mm_set1_epi16(257);
    __m128i full = _mm_set1_epi16(255);

    // x / 255 rounded, for x up to 255 * 255, as DivideFieldsBy255 does.
    __m128i Divide(__m128i x) const { return _mm_mulhi_epu16(_mm_add_epi16(x, half), scale); }
};

// One channel of count (rounded up to whole vectors) pixels over a band row that is 0 wherever
// the glyph's coverage is not: coverage 0 leaves a pixel as it was.
inline void BlendPlane(std::uint8_t* dst, const std::uint8_t* coverage, std::int32_t count,
                       __m128i source, const Lanes& k) {
    const auto mix = [&](__m128i d, __m128i a) {
        return k.Divide(_mm_add_epi16(_mm_mullo_epi16(source, a),
                                      _mm_mullo_epi16(d, _mm_sub_epi16(k.full, a))));
    };
    for (std::int32_t i = 0; i < count; i += kVector) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
        auto* out = reinterpret_cast<__m128i*>(dst + i);
        const __m128i d = _mm_loadu_si128(out);
        const __m128i low = mix(_mm_unpacklo_epi8(d, k.zero), _mm_unpacklo_epi8(a, k.zero));
        const __m128i high = mix(_mm_unpackhi_epi8(d, k.zero), _mm_unpackhi_epi8(a, k.zero));
        _mm_storeu_si128(out, _mm_packus_epi16(low, high));
    }
}

// Streams the chunks of one mask word of a band row into the image row, without reading or
// caching the image, and zeroes them in the band buffer for the next band. What an image asks
// for (its alignment, its last chunk that is not whole, its opaque bits) is set once a Compose.
class ChunkWriter {
public:
    ChunkWriter(const PixelTarget& image, int channel)
        : width_(image.width),
          lastWord_(MaskWords(image.width) - 1),
          aligned_(reinterpret_cast<std::uintptr_t>(image.pixels) % 16 == 0 &&
                   image.pitch % 16 == 0),
          // The chunks of the last word that hold fewer than 16 pixels of the row: at most one.
          partial_(image.width % FrameComposer::kChunkPixels == 0
                       ? 0
                       : std::uint64_t{1} << ((image.width / FrameComposer::kChunkPixels) % 64)),
          channel_(std::max(channel, 0)),
          opaque_(image.opaque),
          shift_(_mm_cvtsi32_si128(8 * channel_)),
          opaques_(_mm_set1_epi32(static_cast<int>(image.opaque))) {}

    // One channel, a byte a pixel, widened into the lit byte of each pixel.
    void Plane(std::uint8_t* from, std::uint32_t* line, std::int32_t word,
               std::uint64_t bits) const {
        const std::int32_t base = word * 64 * FrameComposer::kChunkPixels;
        // The last chunk of a row that is not whole, or an image out of line with 16 bytes,
        // takes the slow path; every other line is four aligned streams.
        std::uint64_t slow = aligned_ ? 0 : bits;
        if (aligned_ && word == lastWord_) {
            slow = bits & partial_;
        }
        for (std::uint64_t fast = bits & ~slow; fast != 0; fast &= fast - 1) {
            const std::int32_t x = base + std::countr_zero(fast) * FrameComposer::kChunkPixels;
            auto* chunk = reinterpret_cast<__m128i*>(from + x);
            const __m128i g = _mm_loadu_si128(chunk);
            _mm_storeu_si128(chunk, zero_);
            auto* out = reinterpret_cast<__m128i*>(line + x);
            const __m128i low = _mm_unpacklo_epi8(g, zero_);
            const __m128i high = _mm_unpackhi_epi8(g, zero_);
            const auto pixels = [&](__m128i lanes) {
                return _mm_or_si128(_mm_sll_epi32(lanes, shift_), opaques_);
            };
            _mm_stream_si128(out, pixels(_mm_unpacklo_epi16(low, zero_)));
            _mm_stream_si128(out + 1, pixels(_mm_unpackhi_epi16(low, zero_)));
            _mm_stream_si128(out + 2, pixels(_mm_unpacklo_epi16(high, zero_)));
            _mm_stream_si128(out + 3, pixels(_mm_unpackhi_epi16(high, zero_)));
        }
        for (; slow != 0; slow &= slow - 1) {
            const std::int32_t x = base + std::countr_zero(slow) * FrameComposer::kChunkPixels;
            const std::int32_t count = std::min(FrameComposer::kChunkPixels, width_ - x);
            for (std::int32_t i = 0; i < count; ++i) {
                _mm_stream_si32(
                    reinterpret_cast<int*>(line + x + i),
                    static_cast<int>(std::uint32_t{from[x + i]} << (8 * channel_) | opaque_));
            }
            std::memset(from + x, 0, FrameComposer::kChunkPixels);
        }
    }

    // Whole pixels, as they are.
    void Pixels(std::uint32_t* from, std::uint32_t* line, std::int32_t word,
                std::uint64_t bits) const {
        const std::int32_t base = word * 64 * FrameComposer::kChunkPixels;
        for (; bits != 0; bits &= bits - 1) {
            const std::int32_t x = base + std::countr_zero(bits) * FrameComposer::kChunkPixels;
            const std::int32_t count = std::min(FrameComposer::kChunkPixels, width_ - x);
            __m128i out[4];
            for (int i = 0; i < 4; ++i) {
                auto* part = reinterpret_cast<__m128i*>(from + x) + i;
                out[i] = _mm_or_si128(_mm_loadu_si128(part), opaques_);
                _mm_storeu_si128(part, zero_);
            }
            if (count == FrameComposer::kChunkPixels && aligned_) {
                for (int i = 0; i < 4; ++i) {
                    _mm_stream_si128(reinterpret_cast<__m128i*>(line + x) + i, out[i]);
                }
                continue;
            }
            alignas(16) std::uint32_t values[16];
            for (int i = 0; i < 4; ++i) {
                _mm_store_si128(reinterpret_cast<__m128i*>(values) + i, out[i]);
            }
            for (std::int32_t i = 0; i < count; ++i) {
                _mm_stream_si32(reinterpret_cast<int*>(line + x + i), static_cast<int>(values[i]));
            }
        }
    }

private:
    std::int32_t width_;
    std::int32_t lastWord_;
    bool aligned_;
    std::uint64_t partial_;
    int channel_;
    std::uint32_t opaque_;
    __m128i zero_ = _mm_setzero_si128();
    __m128i shift_;
    __m128i opaques_;
};

}  // namespace

FrameComposer::FrameComposer(std::int32_t bandRows) : bandRows_(bandRows) {
    if (bandRows < 1) {
        throw std::out_of_range("FrameComposer: a band needs at least one row");
    }
}

void FrameComposer::SetFrameSize(std::int32_t width, std::int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

void FrameComposer::Clear() {
    ops_.clear();
    arena_.clear();
    arenaSpans_.clear();
    owners_.clear();
    stats_.glyphsDrawn = 0;
    stats_.glyphsVisible = 0;
}

void FrameComposer::Fill(const Rect& rect, std::uint32_t pixel) {
    if (pixel == 0 && rect.left <= 0 && rect.top <= 0 && rect.right >= width_ &&
        rect.bottom >= height_) {
        Clear();
        return;
    }
    const std::int32_t left = std::max(rect.left, 0);
    const std::int32_t top = std::max(rect.top, 0);
    const std::int32_t right = std::min(rect.right, width_);
    const std::int32_t bottom = std::min(rect.bottom, height_);
    if (left >= right || top >= bottom) {
        return;
    }
    ops_.push_back({.kind = Kind::Fill,
                    .pixel = pixel,
                    .left = left,
                    .top = top,
                    .width = right - left,
                    .rows = bottom - top});
}

void FrameComposer::KeepAlive(std::shared_ptr<const void> owner) {
    if (owner != nullptr && (owners_.empty() || owners_.back() != owner)) {
        owners_.push_back(std::move(owner));
    }
}

void FrameComposer::Draw(std::int32_t x, std::int32_t y, const GlyphBitmap& glyph,
                         std::uint32_t pixel) {
    ++stats_.glyphsDrawn;
    const std::int32_t left = x + glyph.left;
    const std::int32_t top = y + glyph.top;
    if (glyph.coverage == nullptr || glyph.width <= 0 || glyph.rows <= 0 || left >= width_ ||
        top >= height_ || left + glyph.width <= 0 || top + glyph.rows <= 0) {
        return;
    }
    ++stats_.glyphsVisible;
    if (glyph.spans == nullptr || glyph.pitch % kRowAlignment != 0) {
        CopyGlyph(left, top, glyph, pixel);
        return;
    }
    ops_.push_back({.kind = Kind::Glyph,
                    .pixel = pixel,
                    .left = left,
                    .top = top,
                    .width = glyph.width,
                    .rows = glyph.rows,
                    .pitch = glyph.pitch,
                    .coverage = glyph.coverage,
                    .spans = glyph.spans});
}

// Only the part within the frame is kept: the slot a glyph was rendered into is reused by the
// next one, and glyphs drawn this way can be many times the screen's size.
void FrameComposer::CopyGlyph(std::int32_t left, std::int32_t top, const GlyphBitmap& glyph,
                              std::uint32_t pixel) {
    const std::int32_t column0 = std::max(0, -left);
    const std::int32_t column1 = std::min(glyph.width, width_ - left);
    const std::int32_t row0 = std::max(0, -top);
    const std::int32_t row1 = std::min(glyph.rows, height_ - top);
    const std::int32_t width = column1 - column0;
    const Op op{.kind = Kind::CopiedGlyph,
                .pixel = pixel,
                .left = left + column0,
                .top = top + row0,
                .width = width,
                .rows = row1 - row0,
                .pitch = RoundUp(width, kRowAlignment),
                .arenaCoverage = arena_.size(),
                .arenaSpans = arenaSpans_.size()};
    arena_.resize(arena_.size() + std::size_t(op.pitch) * std::size_t(op.rows), 0);
    for (std::int32_t row = 0; row < op.rows; ++row) {
        const std::uint8_t* from =
            glyph.coverage + std::ptrdiff_t(row0 + row) * glyph.pitch + column0;
        std::uint8_t* to = arena_.data() + op.arenaCoverage + std::size_t(row) * op.pitch;
        std::memcpy(to, from, std::size_t(op.width));
        arenaSpans_.push_back(CoveredSpan(to, op.width));
    }
    ops_.push_back(op);
}

void FrameComposer::Forget(int slot) {
    CheckSlot(slot);
    slots_[slot].known = false;
}

void FrameComposer::TakeOver(int slot, FrameComposer& other) {
    CheckSlot(slot);
    std::swap(slots_[slot], other.slots_[slot]);
    other.slots_[slot].known = false;
}

std::vector<std::pair<std::int32_t, std::int32_t>> FrameComposer::DrawnChunks(int slot) const {
    CheckSlot(slot);
    const Slot& image = slots_[slot];
    std::vector<std::pair<std::int32_t, std::int32_t>> chunks;
    const std::int32_t words = MaskWords(image.width);
    for (std::int32_t row = 0; row < image.height && image.known; ++row) {
        for (std::int32_t word = 0; word < words; ++word) {
            for (Mask bits = image.drawn[std::size_t(row) * words + word]; bits != 0;
                 bits &= bits - 1) {
                chunks.emplace_back(row, word * 64 + std::countr_zero(bits));
            }
        }
    }
    return chunks;
}

void FrameComposer::Prepare(Slot& slot, const PixelTarget& image) {
    const std::int32_t chunks = RowChunks(image.width);
    words_ = MaskWords(image.width);
    if (slot.known && slot.pixels == image.pixels && slot.pitch == image.pitch &&
        slot.width == image.width && slot.height == image.height && slot.opaque == image.opaque) {
        return;
    }
    // Unknown content: every real chunk counts as drawn last time, so all of it is written.
    slot.pixels = image.pixels;
    slot.pitch = image.pitch;
    slot.width = image.width;
    slot.height = image.height;
    slot.opaque = image.opaque;
    slot.known = true;
    std::vector<Mask> row(std::size_t(words_), ~Mask{0});
    if (chunks % 64 != 0) {
        row.back() = (Mask{1} << (chunks % 64)) - 1;
    }
    slot.drawn.resize(std::size_t(image.height) * words_);
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::copy(row.begin(), row.end(), slot.drawn.begin() + std::ptrdiff_t(y) * words_);
    }
}

void FrameComposer::SortIntoBands(std::int32_t width, std::int32_t height) {
    const std::int32_t bands = (height + bandRows_ - 1) / bandRows_;
    bandFirst_.assign(std::size_t(bands) + 1, 0);
    const auto rowsOf = [&](const Op& op, std::int32_t& first, std::int32_t& last) {
        const std::int32_t top = std::max(op.top, 0);
        const std::int32_t bottom = std::min(op.top + op.rows, height);
        if (top >= bottom || op.left >= width || op.left + op.width <= 0) {
            return false;
        }
        first = top / bandRows_;
        last = (bottom - 1) / bandRows_;
        return true;
    };
    for (const Op& op : ops_) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        if (rowsOf(op, first, last)) {
            for (std::int32_t band = first; band <= last; ++band) {
                ++bandFirst_[band + 1];
            }
        }
    }
    for (std::int32_t band = 0; band < bands; ++band) {
        bandFirst_[band + 1] += bandFirst_[band];
    }
    bandOps_.resize(std::size_t(bandFirst_[bands]));
    std::vector<std::int32_t>& next = bandNext_;
    next.assign(bandFirst_.begin(), bandFirst_.end() - 1);
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        if (rowsOf(ops_[i], first, last)) {
            for (std::int32_t band = first; band <= last; ++band) {
                bandOps_[next[band]++] = static_cast<std::int32_t>(i);
            }
        }
    }
}

void FrameComposer::Compose(int slot, const PixelTarget& image) {
    CheckSlot(slot);
    Slot& target = slots_[slot];
    bandsDrawn_.clear();
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
        target.known = false;
        return;
    }
    Prepare(target, image);
    std::uint32_t used = 0;
    for (Op& op : ops_) {
        used |= op.pixel;
        if (op.kind == Kind::CopiedGlyph) {
            op.coverage = arena_.data() + op.arenaCoverage;
            op.spans = arenaSpans_.data() + op.arenaSpans;
        }
    }
    SortIntoBands(image.width, image.height);
    stats_.coveragePixels = 0;
    stats_.chunksDrawn = 0;
    stats_.chunksWritten = 0;
    const int channel = SingleChannel(used);
    if (channel >= 0) {
        ComposeBands<true>(target, image, channel);
    } else {
        ComposeBands<false>(target, image, channel);
    }
    _mm_sfence();  // the streamed lines reach memory before the image is handed on
}

inline void FrameComposer::MarkDrawn(std::int32_t bandRow, std::int32_t begin, std::int32_t end) {
    SetChunks(now_.data() + std::ptrdiff_t(bandRow) * words_, begin / kChunkPixels,
              (end - 1) / kChunkPixels + 1);
    hullBegin_[bandRow] = std::min(hullBegin_[bandRow], begin);
    hullEnd_[bandRow] = std::max(hullEnd_[bandRow], end);
}

template <bool Plane>
void FrameComposer::DrawFill(const Op& op, std::int32_t bandTop, std::int32_t bandBottom,
                             std::int32_t width, int channel) {
    const std::int32_t left = op.left;
    const std::int32_t right = std::min(op.left + op.width, width);
    const std::int32_t top = std::max(op.top, bandTop);
    const std::int32_t bottom = std::min(op.top + op.rows, bandBottom);
    if (left >= right) {
        return;
    }
    for (std::int32_t y = top; y < bottom; ++y) {
        const std::int32_t row = y - bandTop;
        if constexpr (Plane) {
            const auto value = static_cast<std::uint8_t>(op.pixel >> (8 * channel));
            std::memset(plane_.data() + std::ptrdiff_t(row) * stride_ + kMargin + left, value,
                        std::size_t(right - left));
        } else {
            std::uint32_t* line = pixels_.data() + std::ptrdiff_t(row) * stride_;
            std::fill(line + left, line + right, op.pixel);
        }
        if (op.pixel != 0) {
            MarkDrawn(row, left, right);
        }
    }
}

// The band's part of a glyph in one channel. Blending over a pixel that is still 0 gives what
// covering it would, so no record of what was drawn where is needed to choose between them;
// per row there is only the span, its vectors and the chunks they mark.
void FrameComposer::DrawGlyphPlane(const Op& op, std::int32_t bandTop, std::int32_t bandBottom,
                                   std::int32_t width, int channel) {
    const std::int32_t row0 = std::max(op.top, bandTop) - op.top;
    const std::int32_t row1 = std::min(op.top + op.rows, bandBottom) - op.top;
    const std::int32_t left = op.left;
    const std::int32_t clip0 = std::max(-left, 0);  // the columns within the image
    const std::int32_t clip1 = std::min(width - left, op.width);
    const RowSpan* const spans = op.spans;
    const std::ptrdiff_t stride = stride_;
    const std::ptrdiff_t pitch = op.pitch;
    const std::int32_t words = words_;
    const std::ptrdiff_t firstRow = op.top + row0 - bandTop;
    // Offsets from the row's start are formed before pointers: a glyph cut at the left or the
    // top starts before the band buffer.
    std::uint8_t* line = plane_.data() + firstRow * stride + kMargin;
    Mask* mask = now_.data() + firstRow * words;
    const std::uint8_t* coverage = op.coverage + row0 * pitch;
    const Lanes k;
    const __m128i source = _mm_set1_epi16(static_cast<short>((op.pixel >> (8 * channel)) & 0xFFu));
    std::int64_t covered = 0;
    for (std::int32_t row = row0; row < row1;
         ++row, line += stride, mask += words, coverage += pitch) {
        const std::int32_t begin = std::max<std::int32_t>(spans[row].begin, clip0);
        const std::int32_t end = std::min<std::int32_t>(spans[row].end, clip1);
        if (begin >= end) {
            continue;
        }
        covered += end - begin;
        // Whole vectors from a multiple of 16 within the padded row: what they take in besides
        // [begin, end) is coverage 0, or lies in the band row's spare bytes.
        const std::int32_t from = begin & ~(kVector - 1);
        BlendPlane(line + (left + from), coverage + from, end - from, source, k);
        SetChunks(mask, (left + begin) / kChunkPixels, (left + end - 1) / kChunkPixels + 1);
    }
    stats_.coveragePixels += covered;
}

void FrameComposer::DrawGlyph(const Op& op, std::int32_t bandTop, std::int32_t bandBottom,
                              std::int32_t width) {
    // Members copied to locals: every store into the band buffer may alias them otherwise,
    // and they would be loaded again for every row.
    const std::int32_t row0 = std::max(op.top, bandTop) - op.top;
    const std::int32_t row1 = std::min(op.top + op.rows, bandBottom) - op.top;
    const std::int32_t left = op.left;
    const std::int32_t clip0 = -left;  // the columns within the image
    const std::int32_t clip1 = width - left;
    const RowSpan* const spans = op.spans;
    // The band row of glyph row 0, which may lie above the band.
    const std::ptrdiff_t topRow = op.top - bandTop;
    std::int32_t* const hullBegin = hullBegin_.data();
    std::int32_t* const hullEnd = hullEnd_.data();
    Mask* const now = now_.data();
    const std::int32_t words = words_;
    const std::ptrdiff_t stride = stride_;
    const std::ptrdiff_t pitch = op.pitch;
    // Over pixels nothing has drawn on yet the glyph can be written without mixing; the hull
    // of each row's drawn columns says so for the whole piece at once.
    bool cover = true;
    for (std::int32_t row = row0; row < row1; ++row) {
        const std::int32_t begin = std::max<std::int32_t>(spans[row].begin, clip0);
        const std::int32_t end = std::min<std::int32_t>(spans[row].end, clip1);
        if (begin < end && left + end > hullBegin[topRow + row] &&
            left + begin < hullEnd[topRow + row]) {
            cover = false;
            break;
        }
    }
    std::int64_t covered = 0;
    const std::uint8_t* coverage = op.coverage + row0 * pitch;
    for (std::int32_t row = row0; row < row1; ++row, coverage += pitch) {
        const std::int32_t begin = std::max<std::int32_t>(spans[row].begin, clip0);
        const std::int32_t end = std::min<std::int32_t>(spans[row].end, clip1);
        if (begin >= end) {
            continue;
        }
        const std::ptrdiff_t bandRow = op.top + row - bandTop;
        covered += end - begin;
        std::uint32_t* dst = pixels_.data() + bandRow * stride + (left + begin);
        if (cover) {
            CoverRow(dst, coverage + begin, end - begin, op.pixel);
        } else {
            BlendRow(dst, coverage + begin, end - begin, op.pixel);
        }
        const std::int32_t x0 = left + begin;
        const std::int32_t x1 = left + end;
        SetChunks(now + bandRow * words, x0 / kChunkPixels, (x1 - 1) / kChunkPixels + 1);
        hullBegin[bandRow] = std::min(hullBegin[bandRow], x0);
        hullEnd[bandRow] = std::max(hullEnd[bandRow], x1);
    }
    stats_.coveragePixels += covered;
}

template <bool Plane>
void FrameComposer::ComposeBands(Slot& slot, const PixelTarget& image, int channel) {
    const std::int32_t width = image.width;
    const std::int32_t height = image.height;
    if constexpr (Plane) {
        stride_ = RoundUp(width, kChunkPixels) + 2 * kMargin;
        plane_.assign(std::size_t(stride_) * bandRows_, 0);
    } else {
        stride_ = RoundUp(width, kChunkPixels);
        pixels_.assign(std::size_t(stride_) * bandRows_, 0);
    }
    now_.assign(std::size_t(bandRows_) * words_, 0);
    hullBegin_.assign(std::size_t(bandRows_), INT_MAX);
    hullEnd_.assign(std::size_t(bandRows_), INT_MIN);
    const ChunkWriter writer(image, channel);
    std::int64_t chunksDrawn = 0;  // counted here: the stores below may alias stats_
    std::int64_t chunksWritten = 0;

    const std::int32_t bands = (height + bandRows_ - 1) / bandRows_;
    bandsDrawn_.assign(std::size_t(bands) * words_, 0);
    for (std::int32_t band = 0; band < bands; ++band) {
        const std::int32_t bandTop = band * bandRows_;
        const std::int32_t bandBottom = std::min(bandTop + bandRows_, height);
        Mask* const bandDrawn = bandsDrawn_.data() + std::ptrdiff_t(band) * words_;
        for (std::int32_t i = bandFirst_[band]; i < bandFirst_[band + 1]; ++i) {
            const Op& op = ops_[bandOps_[i]];
            if (op.kind == Kind::Fill) {
                DrawFill<Plane>(op, bandTop, bandBottom, width, channel);
            } else {
                if constexpr (Plane) {
                    DrawGlyphPlane(op, bandTop, bandBottom, width, channel);
                } else {
                    DrawGlyph(op, bandTop, bandBottom, width);
                }
            }
        }
        for (std::int32_t y = bandTop; y < bandBottom; ++y) {
            const std::int32_t row = y - bandTop;
            Mask* now = now_.data() + std::ptrdiff_t(row) * words_;
            Mask* before = slot.drawn.data() + std::ptrdiff_t(y) * words_;
            auto* line =
                reinterpret_cast<std::uint32_t*>(image.pixels + std::ptrdiff_t(y) * image.pitch);
            for (std::int32_t word = 0; word < words_; ++word) {
                const Mask drawn = now[word];
                bandDrawn[word] |= drawn;
                chunksDrawn += CountBits(drawn);
                const Mask bits = drawn | before[word];
                before[word] = drawn;
                now[word] = 0;
                if (bits == 0) {
                    continue;
                }
                chunksWritten += CountBits(bits);
                if constexpr (Plane) {
                    writer.Plane(plane_.data() + std::ptrdiff_t(row) * stride_ + kMargin, line,
                                 word, bits);
                } else {
                    writer.Pixels(pixels_.data() + std::ptrdiff_t(row) * stride_, line, word, bits);
                }
            }
            hullBegin_[row] = INT_MAX;
            hullEnd_[row] = INT_MIN;
        }
    }
    stats_.chunksDrawn = chunksDrawn;
    stats_.chunksWritten = chunksWritten;
}

}  // namespace screen::core
