#include "ini/Windows1251.h"

namespace ini::detail {

namespace {
constexpr std::array<std::uint8_t, 65536> BuildReverseTable() {
    std::array<std::uint8_t, 65536> table{};
    for (unsigned byte = 1; byte < 0x100; ++byte) {
        table[Windows1251ToUnicode(static_cast<std::uint8_t>(byte))] =
            static_cast<std::uint8_t>(byte);
    }
    return table;
}
}  // namespace

constinit const std::array<std::uint8_t, 65536> kWindows1251FromUnicode = BuildReverseTable();

}  // namespace ini::detail
