// The arguments that Windows starts a screen saver with. Each is a letter after "/" or "-", in
// either case; a window's handle follows as an unsigned decimal number, after a colon or as the
// next argument ("/p 1234" or "/p:1234").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class ScreenSaverMode {
    Show,            // /s: the rain over every monitor until the user acts
    Preview,         // /p HWND: the rain in a child of that window, the settings' preview
    Settings,        // /c, /c:HWND, /c HWND or nothing at all: the settings dialog
    ChangePassword,  // /a HWND: what Windows 95 asked of a screen saver's password
};

struct ScreenSaverRequest {
    ScreenSaverMode mode = ScreenSaverMode::Settings;
    // The preview's parent; the window that owns the settings or the password dialog, 0 when
    // none was given. Windows' handles have 32 bits that count.
    std::uint32_t window = 0;
};

struct ScreenSaverUsageError {
    // The sentence that says what is wrong, naming the argument.
    std::string sentence;
    // A preview's error is shown to nobody: its box would pop up over the settings of Windows
    // each time they open.
    bool quiet = false;
};

// The arguments after the program's name, as UTF-8. Returns the request, or nothing and the
// usage error in error.
std::optional<ScreenSaverRequest> ParseScreenSaverArguments(
    const std::vector<std::string_view>& arguments, ScreenSaverUsageError& error);

}  // namespace app
