// Between the layer's UTF-8 sentences and the wide text that every W function of Windows takes.
#pragma once

#include <string>
#include <string_view>

namespace screen::win32 {

// Bytes that are not UTF-8 become U+FFFD, as Windows converts them.
std::wstring Widen(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string Narrow(std::wstring_view wide);
// clsINI's UTF-16 paths are Windows' wide text already: the same code units.
inline std::wstring WideOf(std::u16string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace screen::win32
