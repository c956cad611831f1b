// The box that Tavrel shows a user on Windows: the report of an error that ends the program. It
// is titled "Tavrel", stands above every window and takes the keyboard, so that Return closes it.
#pragma once

#include <string_view>

namespace screen::win32 {

// Blocks until the user closes the box.
void ShowErrorBox(std::string_view sentence) noexcept;

}  // namespace screen::win32
