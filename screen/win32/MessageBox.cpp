#include "screen/win32/MessageBox.h"

#include "screen/win32/WideText.h"
#include "screen/win32/Win32Api.h"

namespace screen::win32 {

namespace {

void Show(std::string_view text, UINT icon) noexcept {
    const std::wstring wide = Widen(text);
    MessageBoxW(nullptr, wide.c_str(), L"Tavrel",
                MB_OK | icon | MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL);
}

}  // namespace

void ShowErrorBox(std::string_view sentence) noexcept {
    Show(sentence, MB_ICONERROR);
}

}  // namespace screen::win32
