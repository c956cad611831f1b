#include "ini/TextFile.h"

#include <cstdint>
#include <cstring>

#include "ini/Utf8.h"
#include "ini/Windows1251.h"

namespace ini {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::u16string DecodeWindows1251(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = Windows1251ToUnicode(static_cast<std::uint8_t>(bytes[i]));
    }
    return text;
}

// Decodes strict UTF-8 into text; returns false at the first sequence that is not.
bool DecodeUtf8(std::string_view bytes, std::u16string& text, bool& sawHighByte) {
    text.resize(bytes.size());  // never longer: each char16_t takes at least one byte
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char16_t* out = text.data();
    sawHighByte = false;
    while (p < end) {
        // Runs of ASCII dominate settings files; test them eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            for (int i = 0; i < 8; ++i) {
                out[i] = p[i];
            }
            p += 8;
            out += 8;
        }
        if (p == end) {
            break;
        }
        if (*p < 0x80) {
            *out++ = static_cast<char16_t>(*p++);
            continue;
        }
        sawHighByte = true;
        char32_t code = 0;
        const int length = DecodeUtf8Sequence(p, end - p, code);
        if (length == 0) {
            return false;
        }
        out = PutUtf16(out, code);
        p += length;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            AppendUtf8Code(out, unit);
        } else if (IsSurrogatePair(text, i)) {
            AppendUtf8Code(out, PairCode(text, i));
            ++i;
        } else {
            out += '?';
        }
    }
}

}  // namespace

DecodedText DecodeFileText(std::string_view bytes) {
    DecodedText decoded;
    bool sawHighByte = false;
    if (DecodeUtf8(bytes, decoded.text, sawHighByte)) {
        if (!sawHighByte) {
            return decoded;  // plain ASCII reads the same in both encodings
        }
        decoded.encoding = Encoding::kUtf8;
        if (bytes.starts_with(kByteOrderMark)) {
            decoded.text.erase(0, 1);
            decoded.encoding = Encoding::kUtf8WithMark;
        }
        return decoded;
    }
    decoded.text = DecodeWindows1251(bytes);
    decoded.encoding = Encoding::kWindows1251;
    return decoded;
}

std::string EncodeFileText(std::u16string_view text, Encoding encoding) {
    std::string bytes;
    if (encoding == Encoding::kWindows1251) {
        bytes.resize(text.size());
        std::size_t out = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A character past the first plane is one character, so it becomes one '?'.
            if (IsSurrogatePair(text, i)) {
                ++i;
            }
            bytes[out++] = static_cast<char>(UnicodeToWindows1251(text[i]));
        }
        bytes.resize(out);
        return bytes;
    }
    bytes.reserve(text.size() + text.size() / 2 + kByteOrderMark.size());
    // A text that itself begins with U+FEFF would lose it on the next read, which takes a leading
    // mark for the encoding's; a mark of its own before it keeps it. An empty document stays an
    // empty file.
    if ((encoding == Encoding::kUtf8WithMark && !text.empty()) || text.starts_with(u'\uFEFF')) {
        bytes += kByteOrderMark;
    }
    AppendUtf8(bytes, text);
    return bytes;
}

}  // namespace ini
