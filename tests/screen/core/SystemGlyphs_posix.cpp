/*
 * Backs SystemGlyphs() with the POSIX font rasteriser, newly made per call.
 */
#include "tests/screen/core/SystemGlyphs.h"

#include "screen/posix/SymbolGlyphs.h"

namespace tests {

std::unique_ptr<screen::core::GlyphSource> SystemGlyphs() {
    return std::make_unique<screen::posix::FontRasteriser>(96);
}

}  // namespace tests
