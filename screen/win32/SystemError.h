// Windows' own words for the failure of a call, for the clause of a report that says why.
#pragma once

#include <cstdint>
#include <string>

namespace screen::win32 {

// The system's message for an error code of GetLastError (or an HRESULT), without its line end;
// the code in hex where the system has no message for it, and nothing for no error.
std::string SystemMessage(std::uint32_t code);
// The message of the calling thread's last error.
std::string LastErrorMessage();

}  // namespace screen::win32
