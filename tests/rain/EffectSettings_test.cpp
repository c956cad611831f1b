/*
 * Writes settings texts to a temporary folder, loads each into a field and compares the four
 * resulting numbers and whether std::invalid_argument was thrown. Load builds a new field and
 * document for each call, so table rows share no loaded values. A failed load is not rolled back:
 * keys converted before the failure keep their new values, and the rest keep the defaults 20, 10,
 * 50 and 30. The later tests cover a missing file followed by a good one, and the number
 * conversion by itself.
 */
#include "rain/EffectSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "fakes/ScriptedRandom.h"
#include "fakes/TempDir.h"
#include "ini/Windows1251.h"

namespace {

using Settings = std::array<int, 4>;  // FadeMax, FadeMin, ColumnsAcross, RowsDown

// Each of these four values differs from its field's default, so a result shows which keys were
// applied.
const std::string kMax = "Затухание Max = 30";
const std::string kMin = "Затухание Min = 5";
const std::string kAcross = "Символов по горизонтали = 80";
const std::string kDown = "Символов по вертикали = 45";

// The UTF-8 text re-encoded in Windows-1251, the settings file's classic code page.
std::string Windows1251(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char16_t ch = lead;
        if (lead >= 0xC0) {
            // Joins five bits of the lead byte with six of the next: D0 97 gives (0x10 << 6) |
            // 0x17 = 0x417, the letter З. Longer UTF-8 sequences would be decoded wrongly, so the
            // texts must keep to ASCII and two-byte characters.
            ch = static_cast<char16_t>(((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            i += 2;
        } else {
            ++i;
        }
        out.push_back(static_cast<char>(ini::UnicodeToWindows1251(ch)));
    }
    return out;
}

// Loads the file's lines into a field that holds the defaults, as start-up leaves it.
Settings Load(const fakes::TempDir& dir, const std::string& text, bool* failed = nullptr) {
    fakes::ScriptedRandom random;
    rain::RainField field(random);
    std::unique_ptr<clsINI> ini;
    try {
        rain::LoadEffectSettings(ini, dir.Write("Tavrel_Setting.ini", text), field);
        if (failed)
            *failed = false;
    } catch (const std::invalid_argument&) {
        if (failed)
            *failed = true;
    }
    // Reached after a caught exception too, which lets the table check a partial load.
    return {field.FadeMax, field.FadeMin, field.ColumnsAcross, field.RowsDown};
}

TEST(LoadEffectSettings, ReadsTheFourKeysAndStopsAtTheFirstThatDoesNotConvert) {
    struct Case {
        std::string name;
        std::string text;
        Settings expected;
        bool fails;
    };
    const std::string crlf = "\r\n";
    const std::string all = kMax + crlf + kMin + crlf + kAcross + crlf + kDown + crlf;
    // Keys are taken in the order of Settings, whatever their order in the file. With 300 for the
    // columns, Max and Min are already 30 and 5, while the rows stay at 30 although their line
    // holds a valid 45.
    const Case cases[] = {
        {"all four", all, {30, 5, 80, 45}, false},
        {"in another order, with LF ends",
         kDown + "\n" + kAcross + "\n" + kMin + "\n" + kMax,
         {30, 5, 80, 45},
         false},
        {"under a section header", "[Rain]" + crlf + all, {20, 10, 50, 30}, true},
        {"a word for a number",
         kMax + crlf + "Затухание Min = five" + crlf + kAcross + crlf + kDown,
         {30, 10, 50, 30},
         true},
        {"a number past 255",
         kMax + crlf + kMin + crlf + "Символов по горизонтали = 300" + crlf + kDown,
         {30, 5, 50, 30},
         true},
        {"the last key missing", kMax + crlf + kMin + crlf + kAcross, {30, 5, 80, 30}, true},
        {"a key in lower case",
         "затухание max = 30" + crlf + kMin + crlf + kAcross + crlf + kDown,
         {20, 10, 50, 30},
         true},
        {"an empty file", "", {20, 10, 50, 30}, true},
        {"a key twice: the later wins",
         kMax + crlf + "Затухание Max = 7" + crlf + kMin + crlf + kAcross + crlf + kDown,
         {7, 5, 80, 45},
         false},
        {"spaces around the value, extremes",
         "Затухание Max =   255  \rЗатухание Min = 0\rСимволов по горизонтали = 007\r"
         "Символов по вертикали = 0",
         {255, 0, 7, 0},
         false},
    };
    const fakes::TempDir dir;
    for (const Case& c : cases) {
        // Both encodings must give the same numbers and the same failure, since the key names are
        // Cyrillic and have different bytes in each.
        for (const bool cp1251 : {false, true}) {
            bool failed = false;
            EXPECT_EQ(Load(dir, cp1251 ? Windows1251(c.text) : c.text, &failed), c.expected)
                << c.name << (cp1251 ? " (Windows-1251)" : " (UTF-8)");
            EXPECT_EQ(failed, c.fails) << c.name;
        }
    }
}

TEST(LoadEffectSettings, AMissingFileKeepsTheDefaultsAndReusesTheDocument) {
    const fakes::TempDir dir;
    fakes::ScriptedRandom random;
    rain::RainField field(random);
    std::unique_ptr<clsINI> ini;
    EXPECT_THROW(rain::LoadEffectSettings(ini, (dir.path() / "none.ini").u16string(), field),
                 std::invalid_argument);
    // The document must exist even though the load threw, because the second load is checked for
    // reusing it.
    ASSERT_TRUE(ini);
    const clsINI* const document = ini.get();
    // The outer parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ((Settings{field.FadeMax, field.FadeMin, field.ColumnsAcross, field.RowsDown}),
              (Settings{20, 10, 50, 30}));

    rain::LoadEffectSettings(
        ini, dir.Write("Tavrel_Setting.ini", kMax + "\n" + kMin + "\n" + kAcross + "\n" + kDown),
        field);
    EXPECT_EQ(ini.get(), document);
    EXPECT_EQ(field.RowsDown, 45);
}

TEST(SettingToByte, AcceptsPlainDigitsFrom0To255Only) {
    for (const std::u16string_view good : {u"0", u"255", u"00017", u"9"}) {
        EXPECT_NO_THROW(rain::SettingToByte(good, "k")) << std::string(good.begin(), good.end());
    }
    // A leading space is refused here, although the loader accepts spaces around a value. The last
    // entry does not fit in 32 bits and must still end in std::invalid_argument.
    for (const std::u16string_view bad :
         {u"", u"256", u"-1", u"+5", u"1.5", u"1e2", u" 5", u"0x10", u"1 000", u"99999999999"}) {
        EXPECT_THROW(rain::SettingToByte(bad, "k"), std::invalid_argument)
            << std::string(bad.begin(), bad.end());
    }
    // The loop above ignores the returned values. This one shows that a leading zero does not mean
    // octal, which would give 173.
    EXPECT_EQ(rain::SettingToByte(u"0255", "k"), 255);
}

}  // namespace
