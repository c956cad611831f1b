// Strict UTF-8, one sequence at a time: the settings files and the paths read it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ini {

// Decodes the sequence that starts at p, with left bytes available; returns its length and puts
// its character into code, or returns 0 when the bytes are not strictly valid UTF-8 there
// (overlong forms, encoded surrogates, values past U+10FFFF, cut or stray sequences).
inline int DecodeUtf8Sequence(const unsigned char* p, std::ptrdiff_t left, char32_t& code) {
    const unsigned lead = p[0];
    const auto continues = [&](std::ptrdiff_t i) { return (p[i] & 0xC0) == 0x80; };
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead < 0xC2) {  // a continuation byte alone, or an overlong two-byte form
        return 0;
    }
    if (lead < 0xE0) {
        if (left < 2 || !continues(1)) {
            return 0;
        }
        code = ((lead & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (lead < 0xF0) {
        // E0 must not encode below U+0800; ED must not encode surrogates.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        if (left < 3 || p[1] < low || p[1] > high || !continues(2)) {
            return 0;
        }
        code = ((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (lead < 0xF5) {
        // F0 must not encode below U+10000; F4 must not pass U+10FFFF.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || p[1] < low || p[1] > high || !continues(2) || !continues(3)) {
            return 0;
        }
        code = ((lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// Writes the character as one code unit, or as a surrogate pair past the first plane; returns
// the position after it.
inline char16_t* PutUtf16(char16_t* out, char32_t code) {
    if (code < 0x10000) {
        *out++ = static_cast<char16_t>(code);
        return out;
    }
    code -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    return out;
}

// Appends the UTF-8 form of a character that is not a surrogate.
inline void AppendUtf8Code(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Returns true when text[i] and text[i + 1] form a surrogate pair.
inline bool IsSurrogatePair(std::u16string_view text, std::size_t i) {
    return text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

// Returns the character of the pair that starts at text[i].
inline char32_t PairCode(std::u16string_view text, std::size_t i) {
    return 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
}

}  // namespace ini
