// Tavrel: the glyph rain on the whole screen until a key is pressed or the window is closed.
#include <exception>
#include <filesystem>
#include <string>

#include "app/Form1.h"
#include "rain/EffectSettings.h"
#include "screen/sdl/SdlPlatform.h"

namespace {

// The settings file lives beside the executable, wherever it was started from.
std::u16string SettingsPath() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (executable.parent_path() / std::filesystem::path(rain::kSettingsFileName)).u16string();
}

}  // namespace

int main() {
    try {
        screen::sdl::SdlPlatform platform;
        try {
            screen::modulDirectX display(platform);
            rain::ClockSeededRandom random;
            Form1 form(platform, platform.MainWindow(), display, random, SettingsPath());
            form.Load();
        } catch (const std::exception& error) {
            platform.ReportFatalError(error.what());
            return 1;
        }
    } catch (const std::exception& error) {
        screen::sdl::SdlPlatform::ReportFatalErrorWithoutDisplay(error.what());
        return 1;
    }
    return 0;
}
