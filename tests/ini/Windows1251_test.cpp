/*
 * Checks that the code page tables invert each other, so that bytes read as Windows-1251 can be
 * written back unchanged.
 */
#include "ini/Windows1251.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1251Test, EveryByteSurvivesADecodeAndAnEncode) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char16_t ch = ini::Windows1251ToUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(ini::UnicodeToWindows1251(ch), byte) << byte;
    }
    // Windows-1251 assigns 0x98 no character; it maps to U+0098 to keep the round trip whole.
    EXPECT_EQ(ini::Windows1251ToUnicode(0x98), u'\u0098');
    EXPECT_EQ(ini::Windows1251ToUnicode(0xC7), u'З');
}

TEST(Windows1251Test, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(ini::UnicodeToWindows1251(u'中'), '?');
    EXPECT_EQ(ini::UnicodeToWindows1251(u'\u0080'), '?');
    EXPECT_EQ(ini::UnicodeToWindows1251(u'\xD800'), '?');
}

}  // namespace
