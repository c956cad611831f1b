// Result codes that DisplayError carries when a display layer itself refuses a call; failures of
// the libraries under it (the font engine, the window system) carry their own result codes.
#pragma once

#include <cstdint>

namespace screen::core {

inline constexpr std::int32_t kFailed = static_cast<std::int32_t>(0x80004005);
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057);
inline constexpr std::int32_t kStillDrawing = static_cast<std::int32_t>(0x8000000A);

}  // namespace screen::core
