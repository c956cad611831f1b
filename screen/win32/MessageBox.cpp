/*
 * Widens the sentence and shows it in a modal error box without an owner, returning once the box
 * closes.
 */
#include "screen/win32/MessageBox.h"

#include "screen/win32/WideText.h"
#include "screen/win32/Win32Api.h"

namespace screen::win32 {

void ShowErrorBox(std::string_view sentence) noexcept {
    const std::wstring wide = Widen(sentence);
    MessageBoxW(nullptr, wide.c_str(), L"Tavrel",
                MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL);
}

}  // namespace screen::win32
