#include "rain/RainField.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/FakePlatform.h"
#include "fakes/ScriptedRandom.h"
#include "ini/Windows1251.h"

namespace {

using ::testing::ElementsAre;

TEST(RandomUpTo, RoundsTheScaledDrawHalvesToEven) {
    struct Case {
        float u;
        std::int32_t n, expected;
    };
    const Case cases[] = {
        {0.0f, 255, 0},   {0.25f, 2, 0},       {0.75f, 2, 2},    {0.5f, 5, 2}, {0.1f, 20, 2},
        {0.999f, 20, 20}, {0.9999f, 255, 255}, {1.0f / 6, 3, 0},  // the product is taken in single
                                                                  // precision: exactly 0.5, not
                                                                  // 0.50000001
    };
    for (const Case& c : cases) {
        fakes::ScriptedRandom random({c.u});
        EXPECT_EQ(rain::RandomUpTo(random, c.n), c.expected) << c.u << " * " << c.n;
    }
}

TEST(GlyphFromCode, SkipsTheCodesTheSymbolFontLeavesBlank) {
    const std::pair<std::int16_t, std::uint8_t> cases[] = {{0, 34},    {32, 66},   {33, 33},
                                                           {126, 126}, {127, 163}, {160, 196},
                                                           {161, 161}, {200, 200}, {255, 255}};
    for (const auto& [code, shown] : cases) {
        EXPECT_EQ(rain::GlyphFromCode(code), ini::Windows1251ToUnicode(shown)) << code;
    }
    EXPECT_THROW(rain::GlyphFromCode(256), std::out_of_range);
}

TEST(CellPitch, TakesTheLargerRoundedQuotientForSquareCells) {
    struct Case {
        std::int32_t width, height;
        std::uint8_t columns, rows;
        std::int16_t pitch;
    };
    const Case cases[] = {
        {1024, 768, 50, 30, 26},  // 20.48 -> 20, 25.6 -> 26
        {1920, 1080, 50, 30, 38}, {1024, 768, 80, 45, 17},
        {1000, 0, 16, 1, 62},  // 62.5 goes to the even neighbour
        {1024, 768, 1, 1, 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rain::CellPitch(c.width, c.height, c.columns, c.rows), c.pitch)
            << c.width << "x" << c.height << " / " << int{c.columns} << "x" << int{c.rows};
    }
    EXPECT_THROW(rain::CellPitch(1024, 768, 0, 30), std::domain_error);
    EXPECT_THROW(rain::CellPitch(1024, 768, 50, 0), std::domain_error);
}

TEST(SeedField, DrawsEachColumnsStepThenHeadRowThenGlyph) {
    fakes::ScriptedRandom random({0.1f, 0.6f, 0.5f, 0.0f,  // column 1: step 2 refused, then 12
                                  0.999f, 0.999f, 65.0f / 255});
    rain::RainField field(random);
    field.ColumnsAcross = 2;
    field.RowsDown = 5;
    field.SeedField();

    EXPECT_EQ(random.seeded, 1);
    EXPECT_EQ(random.taken, 7u);
    EXPECT_THAT(field.ColumnFadeStep, ElementsAre(0, 12, 20));
    EXPECT_EQ(field.Cells(1, 2).Glyph, u'"');  // code 0 is moved to 34
    EXPECT_EQ(field.Cells(1, 2).Brightness, 255);
    EXPECT_EQ(field.Cells(2, 5).Glyph, u'A');
    EXPECT_EQ(field.Cells(2, 5).Brightness, 255);
    EXPECT_EQ(field.Cells(1, 1).Brightness, 0);
}

TEST(SeedField, DiscardsTheOldGridAndSteps) {
    fakes::ScriptedRandom random({0.99f, 0.99f, 0.0f});  // step 20, last row, code 0
    rain::RainField field(random);
    field.ColumnsAcross = 2;
    field.RowsDown = 3;
    field.SeedField();
    fakes::CallLog log;
    fakes::FakeSurface surface{log, "back", 100, 100};
    field.CellWidth = field.CellHeight = 10;
    field.StepFrame(surface);  // trails and moved heads in both columns
    field.Cells(0, 2) = {u'q', 7};
    field.ColumnFadeStep[0] = 7;

    // The same size again: only the fresh heads may be lit, and nothing else may survive.
    random.values = {0.99f, 0.5f, 65.0f / 255};  // step 20, row 2 (1.5 goes to 2), 'A'
    random.taken = 0;
    field.SeedField();
    EXPECT_THAT(field.ColumnFadeStep, ElementsAre(0, 20, 20));
    for (int column = 0; column <= 2; ++column) {
        for (int row = 0; row <= 3; ++row) {
            const rain::Cell expected =
                column >= 1 && row == 2 ? rain::Cell{u'A', 255} : rain::Cell{0, 0};
            EXPECT_EQ(field.Cells(column, row).Glyph, expected.Glyph) << column << "," << row;
            EXPECT_EQ(field.Cells(column, row).Brightness, expected.Brightness)
                << column << "," << row;
        }
    }
}

TEST(SeedField, DrawsTheFadeStepUntilItLiesBetweenTheBounds) {
    struct Case {
        std::uint8_t min, max;
        std::vector<float> tries;
        std::uint8_t step;
    };
    const Case cases[] = {
        // Min 40 over max 30 draws from 30..40: RandomUpTo(40) until it reaches 30.
        {40, 30, {0.5f, 0.9f}, 36},  // 20 is refused
        {40, 30, {0.75f}, 30},       // both bounds can be drawn
        {40, 30, {0.99f}, 40},
        {40, 30, {0.7f, 0.74f}, 30},  // 28 is refused, 29.6 rounds to 30
        {40, 30, {0.2f, 0.3f, 0.8f}, 32},
        {0, 20, {0.0f}, 0},              // a zero minimum lets the column draw step 0
        {7, 7, {0.5f, 0.8f, 0.93f}, 7},  // 4 and 6 are refused, 6.51 rounds to 7
    };
    for (const Case& c : cases) {
        fakes::ScriptedRandom random(c.tries);
        random.values.insert(random.values.end(), {0.0f, 0.0f});  // head row, glyph
        // Exactly the scripted draws: a rule that refuses the step drawn fails, never hangs.
        random.drawBudget = random.values.size();
        rain::RainField field(random);
        field.FadeMin = c.min;
        field.FadeMax = c.max;
        field.ColumnsAcross = 1;
        field.RowsDown = 3;
        field.SeedField();
        EXPECT_THAT(field.ColumnFadeStep, ElementsAre(0, c.step))
            << int{c.min} << ".." << int{c.max} << " from " << c.tries.front();
        EXPECT_EQ(random.taken, c.tries.size() + 2);
    }
}

class StepFrameTest : public ::testing::Test {
protected:
    // A field of columns x rows cells of 10 pixels with the given fade steps and nothing lit.
    void Make(std::uint8_t columns, std::uint8_t rows, std::vector<std::uint8_t> steps) {
        field.ColumnsAcross = columns;
        field.RowsDown = rows;
        field.Cells = rain::CellGrid(columns, rows);
        field.ColumnFadeStep = std::move(steps);
        field.CellWidth = field.CellHeight = 10;
    }
    std::vector<std::string> Frame() {
        surface.drawn.clear();
        field.StepFrame(surface);
        return surface.drawn;
    }
    static std::string Drawn(int x, int y, int level, int code) {
        return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(level * 256) +
               " " + std::to_string(code);
    }

    fakes::CallLog log;
    fakes::FakeSurface surface{log, "back", 100, 100};
    fakes::ScriptedRandom random;
    rain::RainField field{random};
};

TEST_F(StepFrameTest, WalksRightToLeftBottomUpDrawingThenHandingOnThenFading) {
    Make(2, 3, {0, 100, 255});
    field.Cells(2, 3) = {u'x', 255};  // a head in the last row wraps to row 1 in this frame
    field.Cells(1, 3) = {u'y', 5};
    field.Cells(1, 1) = {u'z', 255};
    random.values = {0.0f, 65.0f / 255, 0.9999f};

    EXPECT_THAT(Frame(), ElementsAre(Drawn(10, 20, 255, 'x'), Drawn(10, 0, 255, '"'),
                                     Drawn(0, 20, 5, 'y'), Drawn(0, 0, 255, 'z')));
    EXPECT_THAT(log.calls, ElementsAre("SetForeColor(65280)", "DrawText(10,20 65280 120)",
                                       "SetForeColor(65280)", "DrawText(10,0 65280 34)",
                                       "SetForeColor(1280)", "DrawText(0,20 1280 121)",
                                       "SetForeColor(65280)", "DrawText(0,0 65280 122)"));
    EXPECT_EQ(random.taken, 3u);  // one per head, in walk order
    EXPECT_EQ(field.Cells(2, 3).Brightness, 0);
    EXPECT_EQ(field.Cells(2, 1).Brightness, 0);
    EXPECT_EQ(field.Cells(2, 2).Brightness, 255);
    EXPECT_EQ(field.Cells(2, 2).Glyph, u'A');
    EXPECT_EQ(field.Cells(1, 3).Brightness, -95);  // no clamp at 0
    EXPECT_EQ(field.Cells(1, 2).Brightness, 255);
    EXPECT_EQ(field.Cells(1, 2).Glyph, ini::Windows1251ToUnicode(255));
    EXPECT_EQ(field.Cells(1, 1).Brightness, 155);
}

TEST_F(StepFrameTest, AHeadMovesOneRowAFrameAndItsTrailFades) {
    Make(1, 4, {0, 100});
    field.Cells(1, 1) = {u'a', 255};
    EXPECT_EQ(Frame().size(), 1u);
    EXPECT_THAT(Frame(), ElementsAre(Drawn(0, 10, 255, '"'), Drawn(0, 0, 155, 'a')));
    EXPECT_THAT(Frame(),
                ElementsAre(Drawn(0, 20, 255, '"'), Drawn(0, 10, 155, '"'), Drawn(0, 0, 55, 'a')));
    // The head reaches the last row and hands on to row 1, which is drawn in the same frame.
    EXPECT_THAT(Frame(), ElementsAre(Drawn(0, 30, 255, '"'), Drawn(0, 20, 155, '"'),
                                     Drawn(0, 10, 55, '"'), Drawn(0, 0, 255, '"')));
}

TEST_F(StepFrameTest, FadeStepsAtTheirExtremes) {
    // 255: a head is drawn once and goes dark at once; only the frame in which it wraps from
    // the last row shows it twice.
    Make(1, 3, {0, 255});
    field.Cells(1, 1) = {u'a', 255};
    std::vector<std::size_t> glyphsPerFrame;
    for (int frame = 0; frame < 5; ++frame) {
        glyphsPerFrame.push_back(Frame().size());
    }
    EXPECT_THAT(glyphsPerFrame, ElementsAre(1, 1, 2, 1, 2));
    // 0: nothing fades, so the column fills with heads that hand on every frame.
    Make(1, 3, {0, 0});
    field.Cells(1, 1) = {u'a', 255};
    random.taken = 0;
    Frame();
    Frame();
    EXPECT_THAT(Frame(),
                ElementsAre(Drawn(0, 20, 255, '"'), Drawn(0, 10, 255, '"'), Drawn(0, 0, 255, '"')));
    EXPECT_EQ(random.taken, 1u + 2u + 3u);
}

TEST_F(StepFrameTest, AHeadHandedOnOverwritesWhateverTheNextCellHeld) {
    struct Case {
        const char* what;
        std::uint8_t rows;
        std::int16_t headRow, trailRow;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        // The trail cell below is drawn before the head reaches it, then taken over.
        {"the row below", 4, 2, 3, {Drawn(0, 20, 100, 't'), Drawn(0, 10, 255, 'h')}},
        // Row 1 is taken over in the very frame the head wraps to it, and drawn as a head.
        {"row 1 after the last row", 3, 3, 1, {Drawn(0, 20, 255, 'h'), Drawn(0, 0, 255, 'A')}},
    };
    for (const Case& c : cases) {
        Make(1, c.rows, {0, 10});
        field.Cells(1, c.headRow) = {u'h', 255};
        field.Cells(1, c.trailRow) = {u't', 100};
        random.values = {65.0f / 255};
        EXPECT_THAT(Frame(), ElementsAre(c.drawn[0], c.drawn[1])) << c.what;
        const rain::Cell& taken = field.Cells(1, field.WrapRow(c.headRow + 1));
        EXPECT_EQ(taken.Glyph, u'A') << c.what;
        EXPECT_EQ(taken.Brightness, c.trailRow == 1 ? 245 : 255) << c.what;
    }
}

TEST_F(StepFrameTest, AHeadInRowZeroNeverShowsAndNeverMoves) {
    Make(2, 3, {0, 10, 10});
    field.Cells(1, 0) = {u'a', 255};
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_TRUE(Frame().empty()) << "frame " << frame;
    }
    EXPECT_EQ(field.Cells(1, 0).Brightness, 255);
    EXPECT_EQ(field.Cells(1, 0).Glyph, u'a');
    EXPECT_EQ(random.taken, 0u);  // no head was processed
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(field.Cells(1, row).Brightness, 0) << row;
    }
}

TEST_F(StepFrameTest, ASingleRowLightsOnceAndFadesOut) {
    Make(1, 1, {0, 100});
    field.Cells(1, 1) = {u'a', 255};
    EXPECT_EQ(field.WrapRow(2), 1);
    EXPECT_THAT(Frame(), ElementsAre(Drawn(0, 0, 255, 'a')));
    EXPECT_EQ(field.Cells(1, 1).Brightness, 155);  // lit again by its own hand-on, then faded
    EXPECT_THAT(Frame(), ElementsAre(Drawn(0, 0, 155, '"')));
    EXPECT_THAT(Frame(), ElementsAre(Drawn(0, 0, 55, '"')));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(StepFrameTest, APixelPositionPast32767IsAnOverflow) {
    Make(3, 1, {0, 1, 1, 1});
    field.CellWidth = 16384;
    field.Cells(2, 1) = {u'a', 1};
    EXPECT_NO_THROW(Frame());  // x = 16384; column 3 is dark and never drawn
    field.Cells(3, 1) = {u'a', 1};
    EXPECT_THROW(Frame(), std::overflow_error);
}

}  // namespace
