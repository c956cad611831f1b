/*
 * Animates columns of falling characters on a grid whose drawn rows and columns count from 1.
 * SeedField gives each column a fade step and one cell at full brightness; StepFrame then draws
 * the lit cells, passes full brightness on to the next row and dims what it drew. SeedField has to
 * run before StepFrame, and again after the grid's dimensions change, because it sizes the arrays
 * that StepFrame indexes.
 */
#include "rain/RainField.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "ini/Windows1251.h"
#include "screen/Reports.h"

namespace rain {

namespace {

// Pixel positions are 16-bit; a grid that reaches past them cannot be drawn.
std::int16_t PixelOffset(std::int32_t cellsBefore, std::int16_t pitch) {
    const std::int32_t offset = cellsBefore * pitch;
    if (offset > std::numeric_limits<std::int16_t>::max() ||
        offset < std::numeric_limits<std::int16_t>::min()) {
        throw std::overflow_error(reports::PixelPositionOverflow());
    }
    return static_cast<std::int16_t>(offset);
}

// Rounds halves to even, as every conversion of a fraction to a whole number here does.
std::int16_t RoundToInt16(double value) {
    const double rounded = std::nearbyint(value);
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
          rounded <= std::numeric_limits<std::int16_t>::max())) {
        throw std::overflow_error(reports::PitchOverflow());
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace

void ClockSeededRandom::SeedFromClock() {
    state_ =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

float ClockSeededRandom::Next() {
    // splitmix64: tiny, fast, and its top 24 bits are uniform enough for the rain.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    // The 24 bits kept fit a float exactly, so the result runs from 0 up to, but never reaching,
    // 1.
    return static_cast<float>(z >> 40) * 0x1.0p-24f;
}

// Rounding makes both 0 and n possible, each about half as likely as a number between them: for n
// = 3, a draw of 0.1 gives 0 and 0.9 gives 3.
std::int32_t RandomUpTo(UniformRandom& random, std::int32_t n) {
    const float scaled = random.Next() * static_cast<float>(n);
    return static_cast<std::int32_t>(std::nearbyint(scaled));
}

char16_t GlyphFromCode(std::int16_t code) {
    // The two shifts move codes out of 0 to 32 and 127 to 160: 32 becomes 66, 127 becomes 163. The
    // first cannot lead into the second, and a code from 0 to 255 stays within range.
    if (code < 33) {
        code += 34;
    }
    if (code >= 127 && code <= 160) {
        code += 36;
    }
    if (code < 0 || code > 255) {
        throw std::out_of_range(reports::GlyphCodeOutOfRange());
    }
    return ini::Windows1251ToUnicode(static_cast<std::uint8_t>(code));
}

std::int16_t CellPitch(std::int32_t width, std::int32_t height, std::uint8_t columns,
                       std::uint8_t rows) {
    if (columns == 0 || rows == 0) {
        throw std::domain_error(reports::ZeroColumnsOrRows());
    }
    const std::int16_t across = RoundToInt16(static_cast<double>(width) / columns);
    const std::int16_t down = RoundToInt16(static_cast<double>(height) / rows);
    return std::max(across, down);
}

std::int16_t RainField::WrapRow(std::int16_t row) const {
    return row > RowsDown ? static_cast<std::int16_t>(row - RowsDown) : row;
}

void RainField::SeedField() {
    // One extra element lets columns be indexed from 1.
    ColumnFadeStep.assign(ColumnsAcross + 1, 0);
    Cells = CellGrid(ColumnsAcross, RowsDown);
    random_.SeedFromClock();

    // With the bounds the wrong way round no step could ever be drawn.
    std::uint8_t lowest = FadeMin;
    std::uint8_t highest = FadeMax;
    if (lowest > highest) {
        std::swap(lowest, highest);
    }

    const int columns = ColumnsAcross;
    for (int column = 1; column <= columns; ++column) {
        std::int32_t step = 0;
        // Redraws until the step reaches lowest; this can end because highest itself can be drawn.
        do {
            step = RandomUpTo(random_, highest);
        } while (step < lowest);
        ColumnFadeStep[column] = static_cast<std::uint8_t>(step);

        const std::int32_t seedRow = RandomUpTo(random_, RowsDown);
        const auto code = static_cast<std::int16_t>(RandomUpTo(random_, 255));
        Cell& head = Cells(column, seedRow);
        head.Glyph = GlyphFromCode(code);
        head.Brightness = 255;
    }
}

void RainField::StepFrame(screen::Surface& BackSurface) {
    for (std::int16_t column = ColumnsAcross; column >= 1; --column) {
        const std::int16_t step = ColumnFadeStep[column];
        // Going upwards means the row below was already visited, so the light moves down one row
        // per frame instead of running through the column at once. Light that wraps from the
        // bottom to row 1 is still drawn in this pass.
        for (std::int16_t row = RowsDown; row >= 1; --row) {
            Cell& cell = Cells(column, row);
            if (cell.Brightness <= 0) {
                continue;
            }
            BackSurface.SetForeColor(screen::Colour{cell.Brightness} * 256);
            BackSurface.DrawText(PixelOffset(column - 1, CellWidth),
                                 PixelOffset(row - 1, CellHeight),
                                 std::u16string_view(&cell.Glyph, 1), false);
            if (cell.Brightness == 255) {
                // With a single row the successor is this very cell: it is lit again and
                // then fades below.
                Cell& next = Cells(column, WrapRow(static_cast<std::int16_t>(row + 1)));
                next.Brightness = 255;
                next.Glyph = GlyphFromCode(static_cast<std::int16_t>(RandomUpTo(random_, 255)));
            }
            // Dimming follows drawing and may go below zero, hence the signed type: with a step of
            // 100 a cell is drawn at 255, 155 and 55, then skipped at -45.
            cell.Brightness = static_cast<std::int16_t>(cell.Brightness - step);
        }
    }
}

}  // namespace rain
