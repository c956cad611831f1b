// The glyph rain: a grid of cells whose bright heads step down one row a frame and leave
// trails that fade at a speed fixed for each column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/platform.h"

namespace rain {

// Uniform numbers u with 0 <= u < 1. Tests script the sequence; the program seeds from the clock.
class UniformRandom {
public:
    virtual ~UniformRandom() = default;

    virtual void SeedFromClock() = 0;
    virtual float Next() = 0;
};

// The program's generator: 24-bit uniform floats from a clock-seeded engine.
class ClockSeededRandom final : public UniformRandom {
public:
    void SeedFromClock() override;
    float Next() override;

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15u;
};

struct Cell {
    char16_t Glyph = 0;  // the one character the cell shows
    // 255 marks the column's head; above 0 the cell is lit at that green level.
    std::int16_t Brightness = 0;
};

// Cells indexed (column, row), both from 0 to their count inclusive; column 0 and row 0 are
// outside the visible grid.
class CellGrid {
public:
    CellGrid() = default;
    CellGrid(std::uint8_t columns, std::uint8_t rows)
        : rows_(rows + 1), cells_(static_cast<std::size_t>(columns + 1) * rows_) {}

    Cell& operator()(int column, int row) { return cells_[column * rows_ + row]; }
    const Cell& operator()(int column, int row) const { return cells_[column * rows_ + row]; }

private:
    int rows_ = 0;
    std::vector<Cell> cells_;
};

// Returns u * n rounded to the nearest integer, halves to even, for the next u of random.
std::int32_t RandomUpTo(UniformRandom& random, std::int32_t n);

// Returns the character whose Windows-1251 code is code, moved first out of the ranges the
// symbol font leaves blank (0..32 and 127..160).
char16_t GlyphFromCode(std::int16_t code);

// Returns the square cell pitch in pixels for a screen of width x height pixels: the larger of
// width / columns and height / rows, each rounded halves to even. Throws std::domain_error when
// columns or rows is 0 and std::overflow_error when the pitch passes 32767.
std::int16_t CellPitch(std::int32_t width, std::int32_t height, std::uint8_t columns,
                       std::uint8_t rows);

class RainField {
public:
    explicit RainField(UniformRandom& random) : random_(random) {}

    std::uint8_t FadeMax = 20;
    std::uint8_t FadeMin = 10;
    std::uint8_t ColumnsAcross = 50;
    std::uint8_t RowsDown = 30;
    std::vector<std::uint8_t> ColumnFadeStep;  // slots 0 to ColumnsAcross; slot 0 unused
    CellGrid Cells;
    std::int16_t CellWidth = 0;
    std::int16_t CellHeight = 0;

    // Builds a fresh field from the four settings: every column gets its fade step and its
    // first head. FadeMin above FadeMax is taken with the two swapped.
    void SeedField();

    // Draws every lit cell onto BackSurface, moves the heads on and fades the cells. Throws
    // std::overflow_error when a pixel position passes 32767, and whatever the surface throws.
    void StepFrame(screen::Surface& BackSurface);

    // Returns the row after row: the row after the last row is row 1.
    std::int16_t WrapRow(std::int16_t row) const;

private:
    UniformRandom& random_;
};

}  // namespace rain
