#include "ini/PathBytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using ini::PathFromBytes;
using ini::PathToBytes;

std::string Hex(std::string_view bytes) {
    std::string hex;
    for (const char byte : bytes) {
        constexpr char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[static_cast<unsigned char>(byte) >> 4];
        hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
        hex += ' ';
    }
    return hex;
}

TEST(PathFromBytesTest, KeepsUtf8AndEscapesEveryOtherByte) {
    const struct {
        std::string bytes;
        std::u16string path;
    } cases[] = {
        {"", u""},
        {"/tmp/a b.ini", u"/tmp/a b.ini"},
        {"/tmp/Настройки/\xF0\x9F\x98\x80", u"/tmp/Настройки/\U0001F600"},
        // "Настройки" in Windows-1251.
        {"/\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8/",
         u"/\xDCCD\xDCE0\xDCF1\xDCF2\xDCF0\xDCEE\xDCE9\xDCEA\xDCE8/"},
        {"\x80\xFF", u"\xDC80\xDCFF"},
        // Overlong forms, encoded surrogates, values past U+10FFFF, cut sequences: byte by byte,
        // and a valid sequence right after a broken one is still a character.
        {"\xC0\x80", u"\xDCC0\xDC80"},
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"\xE2\x82", u"\xDCE2\xDC82"},
        {"\xE2\xD0\x96", u"\xDCE2Ж"},
        {"\xD0\x96\xD0", u"Ж\xDCD0"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathFromBytes(c.bytes), c.path) << Hex(c.bytes);
        if (c.bytes.find('\0') == std::string::npos) {
            EXPECT_EQ(PathToBytes(c.path), c.bytes) << Hex(c.bytes);
        }
    }
}

// Every byte string comes back exactly: all of one and two bytes, and many longer ones built
// from the bytes where UTF-8 sequences begin and end.
TEST(PathFromBytesTest, EveryByteStringComesBackExactly) {
    const auto expectRoundTrip = [](const std::string& bytes) {
        const std::u16string path = PathFromBytes(bytes);
        const std::optional<std::string> back = PathToBytes(path);
        ASSERT_TRUE(back.has_value()) << Hex(bytes);
        ASSERT_EQ(*back, bytes) << Hex(bytes);
    };
    for (int first = 1; first < 256; ++first) {
        expectRoundTrip(std::string(1, static_cast<char>(first)));
        for (int second = 1; second < 256; ++second) {
            expectRoundTrip({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    const unsigned char interesting[] = {'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                         0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof interesting - 1);
    std::uniform_int_distribution<int> length(3, 9);
    for (int round = 0; round < 200000; ++round) {
        std::string bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(interesting[pick(random)]);
        }
        expectRoundTrip(bytes);
    }
}

TEST(PathToBytesTest, RefusesPathsThatStandForNoBytes) {
    const std::u16string refused[] = {
        std::u16string(u"a\0b", 3),
        u"a\xD800",  // a high surrogate alone
        u"a\xD800x",
        u"\xDFFF",   // a low one outside the escapes
        u"a\xDC7F",  // would stand for an ASCII byte, which is never escaped
        u"\xDC00",
        u"\xDCC3\xDCA9",        // the bytes of "é", which stand as U+00E9
        u"\xDCE2\xDC82\xDCAC",  // the bytes of "€"
        u"\xDCF0\xDC9F\xDC98\xDC80",
    };
    for (const std::u16string& path : refused) {
        EXPECT_EQ(PathToBytes(path), std::nullopt) << path.size();
    }
    // Escaped bytes that do not join into UTF-8 stand for themselves, beside any characters.
    EXPECT_EQ(PathToBytes(u"\xDCC3x\xDCA9"), "\xC3x\xA9");
    EXPECT_EQ(PathToBytes(u"é\xDCA9"), "\xC3\xA9\xA9");
    EXPECT_EQ(PathToBytes(u"\xDCE2\xDC82"), "\xE2\x82");
}

}  // namespace
