// A message box drawn with Xlib alone, for the report of an error that ends the program: the
// sentence, wrapped, and an OK button, in a window titled "Tavrel" of the window manager's
// keeping. Return, Escape, space, a click on OK or a close request take it away.
#pragma once

#include <string_view>

namespace screen::x11 {

// Shows text in a box on the display that DISPLAY names and returns once the box is taken
// away, or at once when a stop signal is requested (InstallStopSignals must have run). Returns
// false when no box could be shown.
bool ShowMessageBox(std::string_view text) noexcept;

}  // namespace screen::x11
