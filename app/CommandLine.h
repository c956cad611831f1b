// What the command line and the screen-saver daemon's environment ask of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct CommandLine {
    // A screen-saver daemon's window to draw into, from --window-id or XSCREENSAVER_WINDOW.
    std::optional<unsigned long> windowId;
    // --root: draw into the daemon's window, or on the root window when none is named.
    bool root = false;
    bool help = false;
    bool version = false;
    // Each overrides what the settings file gives.
    std::optional<std::uint8_t> fadeMax;
    std::optional<std::uint8_t> fadeMin;
    std::optional<std::uint8_t> columns;
    std::optional<std::uint8_t> rows;

    // Drawing into a window that another program owns, instead of taking the screen.
    bool hosted() const noexcept { return root || windowId.has_value(); }
};

// The options after the program's name, and the value of XSCREENSAVER_WINDOW (nullptr when
// unset). Returns the command line, or the one-line usage error in `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& arguments,
                                            const char* screenSaverWindow, std::string& error);

}  // namespace app
