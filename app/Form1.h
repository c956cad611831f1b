// The screen saver's one window: start-up, the frame loop and both ways out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "ini/clsINI.h"
#include "rain/RainField.h"
#include "screen/modulDirectX.h"
#include "screen/platform.h"

class Form1 final : public rain::RainField, private screen::WindowEvents {
public:
    // settingsPath names the settings file; window is this form's own window.
    Form1(screen::Platform& platform, screen::Window& window, screen::modulDirectX& display,
          rain::UniformRandom& random, std::u16string settingsPath);

    // Runs the start-up and the frame loop until the window is closed. A key press ends the
    // program from inside. The first error starts over from seeding the field; the error
    // after that is thrown to the caller, and ends the program.
    void Load();

    // Thrown out of Load at once when a key press fails to give the display back: a key
    // always ends the program, so the start-up's one recovery lets it pass.
    class KeyDownError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Settings that the command line gives, over those of the settings file.
    struct SettingOverrides {
        std::optional<std::uint8_t> FadeMax;
        std::optional<std::uint8_t> FadeMin;
        std::optional<std::uint8_t> ColumnsAcross;
        std::optional<std::uint8_t> RowsDown;
    };
    SettingOverrides Overrides;

    std::int16_t QuitRequested = 0;
    std::unique_ptr<clsINI> Ini;
    // The window's font: the symbol font, resized to the cell pitch once the display is held.
    screen::Font Font{"Symbol", 24.75f, 400, 2};

private:
    void ApplyOverrides();
    void StartFromSeed();
    // The cell pitch and the font from the screen's size.
    void FitCellsToScreen();
    void KeyDown(std::int32_t keyCode, std::int32_t shift) override;
    void Unload(std::int32_t& cancel) override;
    void Resize() override;

    screen::Platform& platform_;
    screen::Window& window_;
    screen::modulDirectX& display_;
    std::u16string settingsPath_;
};
