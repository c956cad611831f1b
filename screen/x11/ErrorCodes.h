// Result codes that DisplayError carries when the layer itself refuses a call; failures of
// FreeType and fontconfig carry those libraries' own result codes.
#pragma once

#include <cstdint>

namespace screen::x11 {

inline constexpr std::int32_t kFailed = static_cast<std::int32_t>(0x80004005);
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057);
inline constexpr std::int32_t kStillDrawing = static_cast<std::int32_t>(0x8000000A);

}  // namespace screen::x11
