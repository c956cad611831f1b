// The encodings of clsINI's files: which one a file's bytes are in, and the bytes of a text in
// each. The files themselves are read and written through ini/FileLayer.h.
#pragma once

#include <string>
#include <string_view>

namespace ini {

enum class Encoding { kWindows1251, kUtf8, kUtf8WithMark };

struct DecodedText {
    std::u16string text;
    Encoding encoding = Encoding::kWindows1251;
};

// Returns the text of the bytes: UTF-8 when they are strictly valid UTF-8 (no overlong forms, no
// encoded surrogates) and hold a byte of 0x80 or above, without a leading byte-order mark;
// Windows-1251 otherwise. Never fails.
DecodedText DecodeFileText(std::string_view bytes);

// Returns the bytes of the text in the encoding; a character that the encoding cannot hold (any
// but Windows-1251's, or a lone surrogate in UTF-8) becomes '?'. UTF-8 text that begins with
// U+FEFF gets a byte-order mark before it, so that reading drops the mark and keeps the character.
std::string EncodeFileText(std::u16string_view text, Encoding encoding);

}  // namespace ini
