#include "app/Form1.h"

#include <exception>
#include <utility>

#include "rain/EffectSettings.h"
#include "screen/ShowWin.h"

Form1::Form1(screen::Platform& platform, screen::Window& window, screen::modulDirectX& display,
             rain::UniformRandom& random, std::u16string settingsPath)
    : rain::RainField(random),
      platform_(platform),
      window_(window),
      display_(display),
      settingsPath_(std::move(settingsPath)) {}

void Form1::Load() {
    FadeMax = 20;
    FadeMin = 10;
    ColumnsAcross = 50;
    RowsDown = 30;
    try {
        rain::LoadEffectSettings(Ini, settingsPath_, *this);
        ApplyOverrides();
        StartFromSeed();
    } catch (const KeyDownError&) {
        throw;
    } catch (const std::exception&) {
        // The one recovery: start again with the settings as they stand. An error in here
        // leaves Load and ends the program. The command line's settings hold even when the
        // file stopped at a bad value.
        ApplyOverrides();
        StartFromSeed();
    }
}

void Form1::ApplyOverrides() {
    FadeMax = Overrides.FadeMax.value_or(FadeMax);
    FadeMin = Overrides.FadeMin.value_or(FadeMin);
    ColumnsAcross = Overrides.ColumnsAcross.value_or(ColumnsAcross);
    RowsDown = Overrides.RowsDown.value_or(RowsDown);
}

void Form1::StartFromSeed() {
    SeedField();
    screen::ShowWin(platform_, window_, true);
    display_.InitDisplay(window_.HWND(), Font);
    window_.Show();
    FitCellsToScreen();

    while (QuitRequested == 0) {
        StepFrame(*display_.BackSurface);
        display_.PrimarySurface->Flip(*display_.BackSurface, screen::DDFLIP_WAIT);
        display_.ClearSurface(*display_.BackSurface);
        window_.DoEvents(*this);
    }
}

void Form1::FitCellsToScreen() {
    const screen::ScreenMetrics screen = platform_.Screen();
    const std::int32_t width =
        screen::modulDirectX::PixelsFromTwips(screen.Width, screen.TwipsPerPixelX);
    const std::int32_t height =
        screen::modulDirectX::PixelsFromTwips(screen.Height, screen.TwipsPerPixelY);
    CellWidth = rain::CellPitch(width, height, ColumnsAcross, RowsDown);
    CellHeight = CellWidth;
    Font.Size = CellWidth;
    display_.BackSurface->SetFont(Font);
}

void Form1::Resize() {
    // The field is kept: only the cells follow the new size.
    FitCellsToScreen();
}

void Form1::KeyDown(std::int32_t /*keyCode*/, std::int32_t /*shift*/) {
    try {
        display_.CloseDisplay(window_.HWND());
    } catch (const std::exception& error) {
        // Starting the rain over behind a display half given back would leave the user no
        // way out: the program ends here too, with the report of the error.
        platform_.ShowCursor(true);
        throw KeyDownError(error.what());
    }
    platform_.ShowCursor(true);
    window_.EndProgram();
}

void Form1::Unload(std::int32_t& /*cancel*/) {
    QuitRequested = 1;
    platform_.ShowCursor(true);
}
