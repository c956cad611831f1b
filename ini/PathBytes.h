// Paths as clsINI takes them on POSIX systems: 16-bit text that stands for the bytes the system
// names files with. Windows names files in UTF-16, and its file layer takes a path as it stands.
//
// The system's paths are bytes, most often UTF-8 but not always (a folder named in Windows-1251
// on a disk shared with Windows). Each valid UTF-8 sequence of a path stands as its character;
// each byte b of 0x80 or above that is not part of one stands as the lone code unit U+DC80 + b.
// So every byte string has exactly one 16-bit form and is opened exactly as it was given.
//
// A 16-bit path that no byte string has as its form names no file: it holds U+0000, a lone
// surrogate outside U+DC80 to U+DCFF, or escaped bytes that are themselves valid UTF-8 (U+DCC3
// U+DCA9 is refused, since the bytes C3 A9 have the form U+00E9); the load and the save then fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ini {

// Returns the 16-bit form of the path's bytes. Never fails.
std::u16string PathFromBytes(std::string_view bytes);

// Returns the bytes that the 16-bit path stands for, or nothing when it stands for none.
std::optional<std::string> PathToBytes(std::u16string_view path);

}  // namespace ini
