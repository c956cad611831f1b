// The glyphs of the system's own font engine, as its display layer draws them: fontconfig and
// FreeType on POSIX systems, GDI on Windows.
#pragma once

#include <memory>

#include "screen/core/GlyphSet.h"

namespace tests {

std::unique_ptr<screen::core::GlyphSource> SystemGlyphs();

}  // namespace tests
