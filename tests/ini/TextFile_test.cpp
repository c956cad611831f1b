/*
 * Pins down how file bytes become UTF-16 text and back. Decoding settles on one encoding for the
 * whole input: a single sequence that is not strict UTF-8 turns everything, a leading mark
 * included, into Windows-1251. Encoding takes the encoding as an argument, so a caller that hands
 * back the one decoding reported keeps the file's form.
 */
#include "ini/TextFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ini/TestFiles.h"

namespace {

using ini::DecodeFileText;
using ini::EncodeFileText;
using ini::Encoding;

TEST(DecodeFileTextTest, ChoosesUtf8OnlyForStrictlyValidTextWithHighBytes) {
    const struct {
        // A literal turned into a std::string ends at its first zero byte, so the row with a NUL
        // passes its length: 3 bytes in, 2 characters out.
        std::string bytes;
        Encoding encoding;
        std::u16string text;
    } cases[] = {
        {"", Encoding::kWindows1251, u""},
        {"plain\r\n", Encoding::kWindows1251, u"plain\r\n"},
        {"\xD0\x96", Encoding::kUtf8, u"Ж"},
        {"\xEF\xBB\xBF", Encoding::kUtf8WithMark, u""},
        {"\xEF\xBB\xBFk=\xE2\x82\xAC", Encoding::kUtf8WithMark, u"k=€"},
        {"a\xEF\xBB\xBF", Encoding::kUtf8, u"a\uFEFF"},  // a mark later on is a character
        {"\xF0\x9F\x98\x80", Encoding::kUtf8, u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", Encoding::kUtf8, u"\U0010FFFF"},
        {"\xEF\xBF\xBE", Encoding::kUtf8, u"\uFFFE"},
        {std::string("\0\xC2\x80", 3), Encoding::kUtf8, std::u16string(u"\0\u0080", 2)},
        // Overlong forms, encoded surrogates, values past U+10FFFF, cut and stray sequences.
        {"\xC0\x80", Encoding::kWindows1251, u"АЂ"},
        {"\xC1\xBF", Encoding::kWindows1251, u"Бї"},
        {"\xE0\x9F\xBF", Encoding::kWindows1251, u"аџї"},
        {"\xF0\x8F\xBF\xBF", Encoding::kWindows1251, u"рЏїї"},
        {"\xED\xA0\x80", Encoding::kWindows1251, u"н\u00A0Ђ"},
        {"\xF4\x90\x80\x80", Encoding::kWindows1251, u"фђЂЂ"},
        {"\xF5\x80\x80\x80", Encoding::kWindows1251, u"хЂЂЂ"},
        {"\xD0", Encoding::kWindows1251, u"Р"},
        {"\xE2\x82", Encoding::kWindows1251, u"в‚"},
        {"\x80", Encoding::kWindows1251, u"Ђ"},
        {"\xD0\x96\xFF", Encoding::kWindows1251, u"Р–я"},
        {"\xEF\xBB\xBF\xFF", Encoding::kWindows1251, u"п»їя"},
    };
    for (const auto& c : cases) {
        const ini::DecodedText decoded = DecodeFileText(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << ini::testing::U8(c.text);
        EXPECT_EQ(decoded.text, c.text) << ini::testing::U8(c.text);
    }
}

TEST(DecodeFileTextTest, LongAsciiRunsAroundMultiByteCharacters) {
    const std::string ascii(37, 'a');
    // The cut sequence at the very end undoes the valid one before it: D0 96 now counts as two
    // characters and the last D0 as one, hence 37 + 2 + 37 + 1 = 77.
    const ini::DecodedText decoded = DecodeFileText(ascii + "\xD0\x96" + ascii + "\xD0");
    EXPECT_EQ(decoded.encoding, Encoding::kWindows1251);
    EXPECT_EQ(decoded.text.size(), 2 * ascii.size() + 3);
    EXPECT_EQ(DecodeFileText(ascii + "\xD0\x96" + ascii).text,
              std::u16string(37, u'a') + u"Ж" + std::u16string(37, u'a'));
}

TEST(EncodeFileTextTest, WritesEachEncodingAndMarksWhatItCannotHold) {
    const std::u16string text = u"Ж€\u0098中\U0001F600";
    // One '?' stands for a whole character, not for a UTF-16 unit: the surrogate pair of U+1F600
    // gives one, as 中 does.
    EXPECT_EQ(EncodeFileText(text, Encoding::kWindows1251), "\xC6\x88\x98??");
    EXPECT_EQ(EncodeFileText(text, Encoding::kUtf8),
              "\xD0\x96\xE2\x82\xAC\xC2\x98\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // The literal is split because a hex escape would take the following "a" as another digit.
    EXPECT_EQ(EncodeFileText(u"a", Encoding::kUtf8WithMark),
              "\xEF\xBB\xBF"
              "a");
    // Decoding strips one leading mark, so text that itself begins with U+FEFF gets a mark in
    // front even as plain kUtf8; otherwise the character would be lost on the next load.
    EXPECT_EQ(EncodeFileText(u"\uFEFFa", Encoding::kUtf8),
              "\xEF\xBB\xBF\xEF\xBB\xBF"
              "a");
    EXPECT_EQ(DecodeFileText(EncodeFileText(u"\uFEFFa", Encoding::kUtf8)).text, u"\uFEFFa");
    // Lone surrogates, which only an edit can bring in, have no UTF-8 form.
    EXPECT_EQ(EncodeFileText(u"\xD800x\xDC00", Encoding::kUtf8), "?x?");
    EXPECT_EQ(EncodeFileText(std::u16string(1, u'\xD800'), Encoding::kUtf8), "?");
}

}  // namespace
