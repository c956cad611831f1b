// Sizes in physical pixels. A process that does not say it knows about DPI scaling is handed a
// virtual screen scaled down to 96 DPI and its frames are stretched back up: the rain's glyphs
// would be blurred, and at 175% the stretch leaves a part of the screen without rain.
#pragma once

namespace screen::win32 {

// Makes the process aware of each monitor's DPI, with the best awareness the system knows
// (per monitor since Windows 8.1, of the system's DPI before); before any window is made.
void BecomeDpiAware() noexcept;

}  // namespace screen::win32
