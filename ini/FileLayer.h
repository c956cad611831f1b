// The file layer: how clsINI reads and writes whole files, and the one part of the library that
// knows the system it runs on. Each system has one file behind this interface, FileLayerPosix.cpp
// and FileLayerWin32.cpp, and the build takes the one of its target; the rest of the library is
// the same everywhere.
//
// A path is clsINI's 16-bit text. On POSIX systems it stands for the bytes that ini/PathBytes.h
// gives it; on Windows it is the system's own UTF-16 name as it stands. A path that names no file
// (U+0000 in it, and on POSIX a lone surrogate that escapes no byte) fails both operations.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ini {

// The most bytes a load reads. A file too large for memory would have the process killed rather
// than the load fail, so a larger one is refused; this bounds memory, not the format. A document
// of short lines takes up to about 20 times its file's size, so the bound is far above any
// settings file and far below the memory of any machine.
inline constexpr std::size_t kLargestFileBytes = std::size_t{16} * 1024 * 1024;

// Returns the whole content of the regular file (links followed), or nothing when it cannot be
// opened or read, is not a regular file (a FIFO, a device, a folder; on Windows a pipe, a console
// or a device such as NUL) or holds more than limit bytes. Never waits for a writer.
std::optional<std::string> ReadWholeFile(std::u16string_view path,
                                         std::size_t limit = kLargestFileBytes);

// Puts the bytes into the file at path through a new file in the same folder that is flushed and
// then renamed over it; returns false, leaving any former file whole and no new file behind, when
// the former file is not one the caller may write or any step fails. A link to the file is kept
// and the file it names is replaced. A file of several hard links is written over in place
// instead, since a rename would give the new text to one of its names only; a write that fails
// there returns false too but may leave the file cut.
//
// On POSIX systems the new file gets the former file's permissions, owner and group, and the
// effective ids decide whether the former file may be written. Where a new file cannot take the
// former one's place with all of those (a folder the caller may not write, a sticky folder, a
// file mounted over another, an owner or group the caller may not give), an existing file is
// written over in place as well.
//
// On Windows a file with the read-only attribute may not be written, and the new file gets the
// former one's hidden, system and archive attributes; its owner and permissions are those that
// its folder gives a new file, as they were for the former file unless someone set them by hand.
bool ReplaceWholeFile(std::u16string_view path, std::string_view bytes);

}  // namespace ini
