#include "ini/TextFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/ini/TestFiles.h"

namespace {

using ini::DecodeFileText;
using ini::EncodeFileText;
using ini::Encoding;

TEST(DecodeFileTextTest, ChoosesUtf8OnlyForStrictlyValidTextWithHighBytes) {
    const struct {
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
    const ini::DecodedText decoded = DecodeFileText(ascii + "\xD0\x96" + ascii + "\xD0");
    EXPECT_EQ(decoded.encoding, Encoding::kWindows1251);
    EXPECT_EQ(decoded.text.size(), 2 * ascii.size() + 3);
    EXPECT_EQ(DecodeFileText(ascii + "\xD0\x96" + ascii).text,
              std::u16string(37, u'a') + u"Ж" + std::u16string(37, u'a'));
}

TEST(EncodeFileTextTest, WritesEachEncodingAndMarksWhatItCannotHold) {
    const std::u16string text = u"Ж€\u0098中\U0001F600";
    EXPECT_EQ(EncodeFileText(text, Encoding::kWindows1251), "\xC6\x88\x98??");
    EXPECT_EQ(EncodeFileText(text, Encoding::kUtf8),
              "\xD0\x96\xE2\x82\xAC\xC2\x98\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(EncodeFileText(u"a", Encoding::kUtf8WithMark),
              "\xEF\xBB\xBF"
              "a");
    EXPECT_EQ(EncodeFileText(u"\uFEFFa", Encoding::kUtf8),
              "\xEF\xBB\xBF\xEF\xBB\xBF"
              "a");
    EXPECT_EQ(DecodeFileText(EncodeFileText(u"\uFEFFa", Encoding::kUtf8)).text, u"\uFEFFa");
    // Lone surrogates, which only an edit can bring in, have no UTF-8 form.
    EXPECT_EQ(EncodeFileText(u"\xD800x\xDC00", Encoding::kUtf8), "?x?");
    EXPECT_EQ(EncodeFileText(std::u16string(1, u'\xD800'), Encoding::kUtf8), "?");
}

TEST(ReadWholeFileTest, ReadsEveryByteOrNothing) {
    ini::testing::ScratchFolder folder;
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    ini::testing::WriteBytes(folder / "f", bytes);
    EXPECT_EQ(ini::ReadWholeFile((folder / "f").string()), bytes);
    EXPECT_EQ(ini::ReadWholeFile((folder / "missing").string()), std::nullopt);
    EXPECT_EQ(ini::ReadWholeFile(folder.path().string()), std::nullopt);
    // A device gives bytes (here none) but is not a settings file.
    EXPECT_EQ(ini::ReadWholeFile("/dev/null"), std::nullopt);
}

TEST(ReadWholeFileTest, RefusesFilesPastTheLimit) {
    ini::testing::ScratchFolder folder;
    ini::testing::WriteBytes(folder / "f", std::string(5000, 'x'));
    const std::string path = (folder / "f").string();
    EXPECT_EQ(ini::ReadWholeFile(path, 5000), std::string(5000, 'x'));
    EXPECT_EQ(ini::ReadWholeFile(path, 4999), std::nullopt);
    EXPECT_EQ(ini::ReadWholeFile(path, 0), std::nullopt);

    // Files of /proc report size 0 whatever they hold: the bytes read count, not the size.
    struct stat status {};
    ASSERT_EQ(::stat("/proc/self/maps", &status), 0);
    ASSERT_EQ(status.st_size, 0);
    const std::optional<std::string> maps = ini::ReadWholeFile("/proc/self/maps");
    ASSERT_TRUE(maps.has_value());
    ASSERT_GT(maps->size(), 64u);
    EXPECT_EQ(ini::ReadWholeFile("/proc/self/maps", 64), std::nullopt);
}

TEST(ReplaceFileTest, WritesNewFilesInTheCurrentFolderToo) {
    ini::testing::ScratchFolder folder;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const bool written = ini::ReplaceFile("relative.ini", "text");
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(written);
    EXPECT_EQ(ini::testing::ReadBytes(folder / "relative.ini"), "text");
    EXPECT_FALSE(ini::ReplaceFile("", "text"));
}

}  // namespace
