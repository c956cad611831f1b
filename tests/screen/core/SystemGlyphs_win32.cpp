/*
 * Backs SystemGlyphs() with the GDI glyph source, newly made per call.
 */
#include "tests/screen/core/SystemGlyphs.h"

#include "screen/win32/GdiGlyphs.h"

namespace tests {

std::unique_ptr<screen::core::GlyphSource> SystemGlyphs() {
    return std::make_unique<screen::win32::GdiGlyphs>();
}

}  // namespace tests
