// Windows-1251, the 8-bit code page of settings files and of the symbol font's codes.
//
// Every byte has a character: the one byte the code page leaves undefined (0x98) maps to
// U+0098, so any byte sequence survives a decode and an encode unchanged.
#pragma once

#include <array>
#include <cstdint>

namespace ini {

namespace detail {
// The characters of bytes 0x80 to 0xFF; the bytes below stand for themselves.
inline constexpr std::array<char16_t, 128> kWindows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
};

constexpr std::array<char16_t, 256> BuildWindows1251Table() {
    std::array<char16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[byte] = byte < 0x80 ? char16_t(byte) : kWindows1251High[byte - 0x80];
    }
    return table;
}
// A plain lookup, so that decoding a whole file costs one load a byte.
inline constexpr std::array<char16_t, 256> kWindows1251ToUnicode = BuildWindows1251Table();

// Byte for every 16-bit character; 0 where the code page has none (only U+0000 maps to 0).
extern const std::array<std::uint8_t, 65536> kWindows1251FromUnicode;
}  // namespace detail

// Returns the character that the byte stands for; never fails.
constexpr char16_t Windows1251ToUnicode(std::uint8_t byte) {
    return detail::kWindows1251ToUnicode[byte];
}

// Returns the byte for the character, or '?' when Windows-1251 cannot hold it.
inline std::uint8_t UnicodeToWindows1251(char16_t ch) {
    if (ch == 0) {
        return 0;
    }
    const std::uint8_t byte = detail::kWindows1251FromUnicode[ch];
    return byte != 0 ? byte : std::uint8_t{'?'};
}

}  // namespace ini
