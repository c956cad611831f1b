#include "ini/PathBytes.h"

#include "ini/Utf8.h"

namespace ini {

namespace {

constexpr char16_t kEscapedByte = 0xDC00;

}  // namespace

std::u16string PathFromBytes(std::string_view bytes) {
    std::u16string path(bytes.size(), u'\0');  // never longer: each unit takes a byte or more
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char16_t* out = path.data();
    while (p < end) {
        char32_t code = 0;
        const int length = DecodeUtf8Sequence(p, end - p, code);
        if (length == 0) {
            *out++ = static_cast<char16_t>(kEscapedByte + *p++);
            continue;
        }
        out = PutUtf16(out, code);
        p += length;
    }
    path.resize(static_cast<std::size_t>(out - path.data()));
    return path;
}

std::optional<std::string> PathToBytes(std::u16string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char32_t unit = path[i];
        if (unit == 0) {
            return std::nullopt;  // the system would take it as the path's end
        }
        if (unit < 0xD800 || unit > 0xDFFF) {
            AppendUtf8Code(bytes, unit);
        } else if (IsSurrogatePair(path, i)) {
            AppendUtf8Code(bytes, PairCode(path, i));
            ++i;
        } else if (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF) {
            bytes += static_cast<char>(unit - kEscapedByte);
        } else {
            return std::nullopt;
        }
    }
    // Escaped bytes that happen to form UTF-8 would name the file of another path: the one form
    // of those bytes is the one that decodes them.
    if (PathFromBytes(bytes) != path) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace ini
