// Reading and writing whole text files for clsINI: the encodings it reads and writes, and a
// replacement of the target file that leaves it whole when it fails, wherever the folder allows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ini {

enum class Encoding { kWindows1251, kUtf8, kUtf8WithMark };

struct DecodedText {
    std::u16string text;
    Encoding encoding = Encoding::kWindows1251;
};

// The most bytes a load reads. A file too large for memory would have the process killed rather
// than the load fail, so a larger one is refused; this bounds memory, not the format. A document
// of short lines takes up to about 20 times its file's size, so the bound is far above any
// settings file and far below the memory of any machine.
inline constexpr std::size_t kLargestFileBytes = std::size_t{16} * 1024 * 1024;

// Returns the whole content of the regular file (links followed), or nothing when it cannot be
// opened or read, is not a regular file (a FIFO, a device, a folder) or holds more than limit
// bytes. Never waits for a writer.
std::optional<std::string> ReadWholeFile(const std::string& path,
                                         std::size_t limit = kLargestFileBytes);

// Returns the text of the bytes: UTF-8 when they are strictly valid UTF-8 (no overlong forms, no
// encoded surrogates) and hold a byte of 0x80 or above, without a leading byte-order mark;
// Windows-1251 otherwise. Never fails.
DecodedText DecodeFileText(std::string_view bytes);

// Returns the bytes of the text in the encoding; a character that the encoding cannot hold (any
// but Windows-1251's, or a lone surrogate in UTF-8) becomes '?'. UTF-8 text that begins with
// U+FEFF gets a byte-order mark before it, so that reading drops the mark and keeps the character.
std::string EncodeFileText(std::u16string_view text, Encoding encoding);

// Puts the bytes into the file at path through a new file in the same folder that is flushed and
// then renamed over it, with the former file's permissions, owner and group; returns false,
// leaving any former file whole and no new file behind, when the former file is not one the
// caller may write (effective ids) or any step fails. Where that way is closed (a folder the
// caller may not write, a sticky folder, a file mounted over another, a file of several hard
// links, an owner or group the caller may not give), an existing file is written over in place
// instead, with the same result; a write that fails there returns false too but may leave the
// file cut.
bool ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace ini
