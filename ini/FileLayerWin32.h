// The seam of the Win32 file layer: failures that its tests have a save meet on purpose, to see
// what a save that fails part way through leaves behind. Nothing else sets them; a save that
// none is set for runs exactly as it would without the seam.
#pragma once

#include <cstddef>
#include <optional>

namespace ini::win32 {

struct SaveFaults {
    // A write that would carry a file past this many bytes writes up to them and then fails, as
    // on a full disk.
    std::optional<std::size_t> writeLimit;
    // The new file's move over the target fails, as when another program holds the target.
    bool failReplace = false;
};

// Sets the faults that the saves on this thread meet from now on; returns the former ones.
SaveFaults SetSaveFaults(const SaveFaults& faults);

}  // namespace ini::win32
