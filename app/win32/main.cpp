// Tavrel on Windows, as the system runs a screen saver: /s shows the rain over every monitor,
// /p with a window's handle shows it in the preview of the Screen Saver Settings, /c and no
// argument at all show the settings dialog, and /a is an old password request that there is
// nothing to do for. The settings file is read from beside the program first, then from
// %APPDATA%\Tavrel, where the dialog makes one when there is none.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/Form1.h"
#include "app/ScreenSaverArguments.h"
#include "app/SettingsEditor.h"
#include "app/SettingsPlaces.h"
#include "app/win32/ProcessEnvironment.h"
#include "rain/RainField.h"
#include "screen/Reports.h"
#include "screen/modulDirectX.h"
#include "screen/win32/DpiAwareness.h"
#include "screen/win32/MessageBox.h"
#include "screen/win32/SettingsDialog.h"
#include "screen/win32/SettingsFiles.h"
#include "screen/win32/WideText.h"
#include "screen/win32/Win32Api.h"
#include "screen/win32/Win32Platform.h"

#include <shellapi.h>

namespace {

// The arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        arguments.push_back(screen::win32::Narrow(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

// Runs the rain until it ends, over the whole screen or in the preview's window, and returns the
// exit status. An error that ends it is reported in a box, except in the preview, where a box
// would stand over the Screen Saver Settings each time they open.
int Rain(::HWND previewParent, const app::Environment& environment) {
    std::string report;
    try {
        screen::win32::Win32Platform::Options options;
        options.previewParent = previewParent;
        screen::win32::Win32Platform platform(options);
        screen::modulDirectX display(platform);
        rain::ClockSeededRandom random;
        Form1 form(platform, platform.MainWindow(), display, random,
                   app::SettingsFilePath(environment));
        form.Load();
    } catch (const screen::AlreadyShowing&) {
        return 0;
    } catch (const std::exception& error) {
        report = error.what();
    }
    if (report.empty()) {
        return 0;
    }
    // The window is gone by now, so the box stands over the desktop.
    if (previewParent == nullptr) {
        screen::win32::ShowErrorBox(report);
    }
    return 1;
}

// The settings dialog, owned by the window that asked for it when there is one; 0 once it has
// closed, whether OK saved the settings or Cancel left them.
int Settings(::HWND owner, const app::Environment& environment) {
    try {
        app::SettingsEditor editor(app::ChooseSettingsFile(environment),
                                   screen::win32::SettingsFileAccess());
        screen::win32::ShowSettingsDialog(editor, owner);
        return 0;
    } catch (const std::exception& error) {
        screen::win32::ShowErrorBox(error.what());
        return 1;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before any window: the rain's sizes are the monitors' own pixels.
    screen::win32::BecomeDpiAware();
    const std::vector<std::string> arguments = Arguments();
    app::ScreenSaverUsageError usage;
    const auto request = app::ParseScreenSaverArguments(
        std::vector<std::string_view>(arguments.begin(), arguments.end()), usage);
    if (!request) {
        if (!usage.quiet) {
            screen::win32::ShowErrorBox(usage.sentence);
        }
        return 2;
    }
    const app::Environment environment = app::win32::EnvironmentOf(app::win32::SystemProcess());
    switch (request->mode) {
        case app::ScreenSaverMode::Show:
            return Rain(nullptr, environment);
        case app::ScreenSaverMode::Preview: {
            const ::HWND parent = screen::win32::SystemHandle(request->window);
            // A preview says nothing: its box would stand over the Screen Saver Settings.
            if (!IsWindow(parent)) {
                return 2;
            }
            return Rain(parent, environment);
        }
        case app::ScreenSaverMode::Settings:
            return Settings(screen::win32::SystemHandle(request->window), environment);
        case app::ScreenSaverMode::ChangePassword:
            return 0;
    }
    return 0;
}
