// Reading and writing whole text files for clsINI: the encodings it reads and writes, and a
// replacement of the target file that never leaves it half written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ini {

enum class Encoding { kWindows1251, kUtf8, kUtf8WithMark };

struct DecodedText {
    std::u16string text;
    Encoding encoding = Encoding::kWindows1251;
};

// Returns the UTF-8 form of a path, or nothing when it holds U+0000, which the system would
// take as the path's end and so name another file.
std::optional<std::string> PathToUtf8(std::u16string_view path);

// Returns the whole content of the file, or nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Returns the text of the bytes: UTF-8 when they are strictly valid UTF-8 (no overlong forms, no
// encoded surrogates) and hold a byte of 0x80 or above, without a leading byte-order mark;
// Windows-1251 otherwise. Never fails.
DecodedText DecodeFileText(std::string_view bytes);

// Returns the bytes of the text in the encoding; a character that the encoding cannot hold (any
// but Windows-1251's, or a lone surrogate in UTF-8) becomes '?'. UTF-8 text that begins with
// U+FEFF gets a byte-order mark before it, so that reading drops the mark and keeps the character.
std::string EncodeFileText(std::u16string_view text, Encoding encoding);

// Puts the bytes into the file at path through a new file in the same folder that is flushed and
// then renamed over it; returns false, leaving any former file whole and no new file behind, when
// any step fails.
bool ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace ini
