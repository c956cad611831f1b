// The settings document on every system: its grammar, lookups, edits, encodings and saves. What
// only POSIX systems have (ids, permissions, mounts, byte paths) is in clsINI_posix_test.cpp.
#include "ini/clsINI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/ini/FailingWrites.h"
#include "tests/ini/IniTest.h"
#include "tests/ini/TestFiles.h"

namespace {

using ini::testing::Dump;
using ini::testing::IniTest;
using ini::testing::Listing;
using ini::testing::ReadBytes;
using ini::testing::U16;
using ini::testing::U8;
using ini::testing::WriteBytes;

// TAVREL_INI_GOLDEN_DIR has to be defined by the build as a string that names the folder of golden
// files. The tests read those files as raw bytes, so a tool that changes their line ends or
// encoding makes the comparisons fail.
const std::filesystem::path kGolden = TAVREL_INI_GOLDEN_DIR;

// --- The two documents whose files are kept as golden files ----------------------------------

class WorkedExampleTest : public IniTest {
protected:
    // gtest makes a new fixture for each test and runs SetUp before its body, so edits in one test
    // do not reach the next. A fatal failure here skips the body, which would otherwise compare
    // against a document that was not loaded.
    void SetUp() override { ASSERT_TRUE(Load(ReadBytes(kGolden / "worked_example.ini"))); }
};

// The dump lists sections in document order, the unnamed one first. In each section, parameters
// come before value lines, which stand between bars, so || is an empty line and | [x]| keeps its
// leading space.
TEST_F(WorkedExampleTest, FilesEveryLineAsTheGrammarSays) {
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Head=200 Head=200 Tail=a=b | [x]| [Empty]");
    EXPECT_EQ(ini_.ПутьКФайлу(), Path(file_));
}

// An empty parameter name asks for the number of parameters in the section, as text. An existing
// but empty section gives "0", while a missing section or parameter gives an empty string. Case
// and outer spaces count in both names.
TEST_F(WorkedExampleTest, LookupsMatchNamesExactly) {
    const struct {
        std::u16string section, name, expected;
    } cases[] = {
        {u"", u"Затухание Max", u"25"}, {u"Colours", u"Head", u"200"},
        {u"Colours", u"", u"3"},        {u"Empty", u"", u"0"},
        {u"colours", u"Head", u""},     {u"Missing", u"", u""},
        {u"", u"Затухание max", u""},   {u"Colours", u" Head", u""},
        {u"Colours", u"Tail", u"a=b"},  {u"", u"", u"1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini_.ПараметрЗначение(c.section, c.name), c.expected)
            << U8(c.section) << " / " << U8(c.name);
    }
}

// Saving settles the form: once the saved text has been loaded, saving it again gives the same
// bytes. The load at the middle step reads the file that Saved() has just written to saved.ini.
TEST_F(WorkedExampleTest, SavesTheGoldenBytesAndReadsThemBack) {
    const std::string expected = ReadBytes(kGolden / "worked_example.saved.ini");
    EXPECT_EQ(Saved(), expected);

    ASSERT_TRUE(ini_.ЗагрузитьФайл(Path(folder_ / "saved.ini")));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Head=200 Head=200 Tail=a=b | [x]| [Empty]");
    EXPECT_EQ(Saved(), expected);
}

// Empty lines are kept in memory as value lines and dropped at the two ends of the file when it is
// saved. That is why the reloaded document has lost the two before x and the one after [A].
TEST_F(IniTest, LeadingAndFinalEmptyLinesAreNotSaved) {
    ASSERT_TRUE(Load(ReadBytes(kGolden / "leading_and_trailing_empty.ini")));
    EXPECT_EQ(Dump(ini_), "[] || || |x| [A] ||");
    const std::string saved = Saved();
    EXPECT_EQ(saved, ReadBytes(kGolden / "leading_and_trailing_empty.saved.ini"));

    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Dump(ini_), "[] |x| [A]");
}

// --- Reading -----------------------------------------------------------------------------------

TEST_F(IniTest, ClassifiesAndFilesLines) {
    // A header must start with "[" and end with "]" exactly, so "[A] " is a value line, but
    // "[a=b]" is a header although it holds "=". Other lines split at the first "=": "a = b = c"
    // gives name "a" and value "b = c". Spaces around names and values go, tabs stay, and ";" has
    // no special meaning. A header seen before goes back to that section, and "[]" to the unnamed
    // one.
    const struct {
        std::string file, dump;
    } cases[] = {
        {"", "[]"},
        {"[A] \r\n [A]\r\n[\r\n[]", "[] |[A] | | [A]| |[|"},
        {"[A]\r\nk=1\r\n[]\r\nk=2", "[] k=2 [A] k=1"},
        {"[a=b]\r\n[[x]]\r\n[ ]", "[] [a=b] [[x]] [ ]"},
        {"=x\r\ne=\r\na = b = c\r\n\tk = v\r\nk=\tv\t", "[] = e= a=b = c \tk=v k=\tv\t"},
        {"  v  \r\n;c\r\n;c=1", "[] ;c=1 |  v  | |;c|"},
        {"[A]\r\nk=1\r\n[B]\r\nj=0\r\n[A]\r\nk=2\r\nv", "[] [A] k=2 k=2 |v| [B] j=0"},
        {"k=1\r\nj=5\r\nk=2\r\nk=3", "[] k=3 j=5 k=3 k=3"},
        // Every line end of the three systems ends a line; one at the very end starts none.
        {"a=1\nb=2\n", "[] a=1 b=2"},
        {"a=1\rb=2\r", "[] a=1 b=2"},
        {"a=1\r\n\r\nb=2\n\n\rx", "[] a=1 b=2 || || || |x|"},
        {"x\r\n\r\n", "[] |x| ||"},
        {"\n", "[] ||"},
        {"\n\r", "[] || ||"},
    };
    // The empty file is among the cases, so a load of no bytes at all counts as a success and
    // gives just the unnamed section.
    for (const auto& c : cases) {
        EXPECT_TRUE(Load(c.file)) << c.file;
        EXPECT_EQ(Dump(ini_), c.dump) << c.file;
    }
}

// A lookup by the empty name gives the parameter count, so the value x cannot be read that way. It
// is checked through the saved text instead.
TEST_F(IniTest, ParameterWithEmptyNameKeepsItsValue) {
    ASSERT_TRUE(Load("=x\r\n[A]"));
    EXPECT_EQ(ini_.ПараметрНазвание(u"", 1), u"");
    EXPECT_EQ(Saved(), " = x\r\n[A]");
}

// A parameter named "[..." with a value "...]" is saved so that it is not read back as a header,
// which would move the lines after it into a section of that name.
TEST_F(IniTest, ParametersThatLookLikeHeadersReadBackAsParameters) {
    // Each file gets its parameter past the header rule with a space outside the brackets or by
    // lacking the "]". Saving puts one space in front when the line would otherwise start with "["
    // and end with "]". The last case needs none, because "[k = v" has no closing bracket. Reading
    // trims that space again, so the dumps agree.
    const struct {
        std::string file, saved;
    } cases[] = {
        {" [k=v]\r\nafter=1", " [k = v]\r\nafter = 1"},
        {"[S]\r\n[k = v] \r\nafter=1", "[S]\r\n [k = v]\r\nafter = 1"},
        {" [=]", " [ = ]"},
        {"[k=v", "[k = v"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Load(c.file)) << c.file;
        const std::string dump = Dump(ini_);
        EXPECT_EQ(Saved(), c.saved) << c.file;
        ASSERT_TRUE(ini_.ЗагрузитьФайл(Path(folder_ / "saved.ini")));
        EXPECT_EQ(Dump(ini_), dump) << c.file;
    }
}

TEST_F(IniTest, RepeatedNamesTakeTheLastValueInLongSections) {
    // Enough parameters that duplicates are found through the load's name index.
    std::string file = "[S]\r\n";
    // The 100 lines use 40 names, k0 to k39. Names k0 to k19 occur three times and k20 to k39
    // twice.
    for (int i = 0; i < 100; ++i) {
        file += "k" + std::to_string(i % 40) + "=" + std::to_string(i) + "\r\n";
    }
    ASSERT_TRUE(Load(file));
    // Repeated parameters keep their own positions, so the count is 100 and not 40.
    ASSERT_EQ(ini_.ПараметрНазвание(u"S", 0), u"100");
    for (int k = 1; k <= 100; ++k) {
        const int i = k - 1;
        // Gives the highest i below 100 with the same remainder by 40. For k=1 the name is k0,
        // last set at i=80. For k=40 it is k39, last set at 0 + 39 + 40 = 79, since 119 is past
        // the end.
        const int last = i % 40 + (i % 40 < 20 ? 80 : 40);
        EXPECT_EQ(
            ini_.ПараметрЗначение(u"S", ini_.ПараметрНазвание(u"S", static_cast<std::int16_t>(k))),
            U16(std::to_string(last)));
    }
}

TEST_F(IniTest, EachLoadStartsFromAnEmptyDocument) {
    ASSERT_TRUE(Load("k=1\r\n[A]\r\nj=2"));
    // This edit is not saved, so the reload has to throw it away and take k=1 from the file again.
    ini_.ПараметрЗначение(u"", u"k", u"edited");
    ASSERT_TRUE(ini_.ЗановоЗагрузитьФайл());
    EXPECT_EQ(Dump(ini_), "[] k=1 [A] j=2");

    ASSERT_TRUE(Load("[B]"));
    EXPECT_EQ(Dump(ini_), "[] [B]");

    // A load that fails still takes over the path and replaces the former document with an empty
    // one. Because the path is kept, the reload below succeeds as soon as the file exists.
    const std::u16string missing = Path(folder_ / "missing.ini");
    EXPECT_FALSE(ini_.ЗагрузитьФайл(missing));
    EXPECT_EQ(ini_.ПутьКФайлу(), missing);
    EXPECT_EQ(Dump(ini_), "[]");
    WriteBytes(folder_ / "missing.ini", "k=now");
    EXPECT_TRUE(ini_.ЗановоЗагрузитьФайл());
    EXPECT_EQ(Dump(ini_), "[] k=now");
}

TEST_F(IniTest, UnreadablePathsLoadAnEmptyDocument) {
    WriteBytes(folder_ / "a", "k=1");
    // In order: no path, a folder, a path with a null character inside, and a path that goes
    // through a regular file. The file "a" exists, so a path cut short at the null character would
    // open it and load k=1.
    const std::u16string paths[] = {u"", Path(folder_.path()), Path(folder_ / "a") + u'\0' + u"b",
                                    Path(folder_ / "a/b")};
    for (const std::u16string& path : paths) {
        // Loading k=old before each attempt shows that the failed load clears what was there, and
        // not merely that nothing was added.
        ASSERT_TRUE(Load("k=old"));
        EXPECT_FALSE(ini_.ЗагрузитьФайл(path)) << U8(path);
        EXPECT_EQ(ini_.ПутьКФайлу(), path);
        EXPECT_EQ(Dump(ini_), "[]") << U8(path);
    }
}

// Names beyond ASCII, one past the first plane among them, load and save as they were given: as
// UTF-8 bytes on POSIX systems, as UTF-16 on Windows.
TEST_F(IniTest, NamesBeyondAsciiLoadAndSave) {
    // U+1F600 takes two UTF-16 units, D83D and DE00. A conversion that handled each unit as a
    // character of its own would not find this folder.
    const auto folder = folder_.path() / std::filesystem::path(u8"Настройки \U0001F600");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const auto file = folder / std::filesystem::path(u8"ключ.ini");
    WriteBytes(file, "k=1");
    ASSERT_TRUE(ini_.ЗагрузитьФайл(Path(file)));
    EXPECT_EQ(ini_.ПутьКФайлу(), Path(file));
    EXPECT_EQ(Dump(ini_), "[] k=1");

    ini_.ПараметрЗначение(u"", u"k", u"2");
    ASSERT_TRUE(ini_.СохранитьФайл());
    EXPECT_EQ(ReadBytes(file), "k = 2");
    const auto copy = folder / std::filesystem::path(u8"копия 中.ini");
    ASSERT_TRUE(ini_.СохранитьФайл(Path(copy)));
    EXPECT_EQ(ReadBytes(copy), "k = 2");
    // The listing shows that both saves used the intended names and left no temporary file beside
    // them.
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"ключ.ini", "копия 中.ini"}));
}

// An object that was never loaded lacks even the unnamed section. Saving and deleting report
// false, while the other operations throw, in contrast to a failed load, which leaves an empty
// document that can be edited.
TEST_F(IniTest, NeverLoadedObjectHasNoDocument) {
    EXPECT_EQ(ini_.ПутьКФайлу(), u"");
    EXPECT_FALSE(ini_.СохранитьФайл(Path(file_)));
    EXPECT_FALSE(std::filesystem::exists(file_));
    EXPECT_FALSE(ini_.ПараметрУдалить(u"", u"k"));
    EXPECT_FALSE(ini_.РазделУдалить(u"A"));

    const std::vector<std::function<void()>> throwing = {
        [&] { ini_.ПараметрЗначение(u"", u"k"); },
        [&] { ini_.ПараметрНазвание(u"", 0); },
        [&] { ini_.ПараметрЗначение(u"", u"k", u"v"); },
        [&] { ini_.ПараметрПереименовать(u"", u"k", u"j"); },
        [&] { ini_.ПараметрДобавить(u"", u"k"); },
        [&] { ini_.РазделНазвание(0); },
        [&] { ini_.РазделПереименовать(u"", u"A"); },
        [&] { ini_.РазделДобавить(u"A"); },
        [&] { ini_.ЗначениеПолучить(u"", 0); },
        [&] { ini_.ЗначениеПоменять(u"", 1, u"v"); },
        [&] { ini_.ЗначениеУдалить(u"", 1); },
        [&] { ini_.ЗначениеДобавить(u"", u"v"); },
    };
    // The index in the message is the place in the list above, counted from 0, since the lambdas
    // carry no names of their own.
    for (std::size_t i = 0; i < throwing.size(); ++i) {
        EXPECT_THROW(throwing[i](), std::out_of_range) << "operation " << i;
    }

    // A reload before any load still creates the empty document.
    EXPECT_FALSE(ini_.ЗановоЗагрузитьФайл());
    // "0" here, where the same lookup threw above, shows that the unnamed section now exists
    // although the reload returned false.
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u""), u"0");
}

TEST_F(IniTest, CopiesAreIndependentAndOutliveTheOriginal) {
    auto original = std::make_unique<clsINI>();
    WriteBytes(file_, "k=1\r\n[A]\r\nv");
    ASSERT_TRUE(original->ЗагрузитьФайл(Path(file_)));
    clsINI copy = *original;
    // The edit comes after the copy, and the original is then destroyed. A copy that shared its
    // data would show k=2 or read freed memory.
    original->ПараметрЗначение(u"", u"k", u"2");
    original.reset();
    EXPECT_EQ(Dump(copy), "[] k=1 [A] |v|");

    clsINI assigned;
    assigned = copy;
    clsINI moved = std::move(copy);
    // The source of the move is not looked at again. The assigned object was filled before the
    // move and must still hold the same document.
    EXPECT_EQ(Dump(assigned), Dump(moved));
}

// --- Encodings -----------------------------------------------------------------------------------

TEST_F(IniTest, ReadsUtf8AndWritesItBack) {
    const std::string file = "Затухание Max = 30\r\n[Цвет]\r\nГолова=зелёная";
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u"Затухание Max"), u"30");
    EXPECT_EQ(ini_.ПараметрЗначение(u"Цвет", u"Голова"), u"зелёная");
    // The new value has no place in Windows-1251, where it would be saved as "?". Its bytes coming
    // back whole show that a file read as UTF-8 is also written as UTF-8.
    ini_.ПараметрЗначение(u"Цвет", u"Голова", u"中");
    EXPECT_EQ(Saved(), "Затухание Max = 30\r\n[Цвет]\r\nГолова = 中");
}

TEST_F(IniTest, ByteOrderMarkIsNotPartOfTheFirstLineAndIsWrittenAgain) {
    // If the mark stayed in the text, the first line would not start with "[" and would become a
    // value line instead of the header of A. The lone line feed is saved as a carriage return and
    // line feed.
    ASSERT_TRUE(Load("\xEF\xBB\xBF[A]\nk=ä"));
    EXPECT_EQ(Dump(ini_), "[] [A] k=ä");
    EXPECT_EQ(Saved(), "\xEF\xBB\xBF[A]\r\nk = ä");
    // A file with nothing but the mark gives an empty document, and that is saved as no bytes at
    // all, without the mark.
    ASSERT_TRUE(Load("\xEF\xBB\xBF"));
    EXPECT_EQ(Saved(), "");
}

TEST_F(IniTest, OtherFilesAreWindows1251ByteForByte) {
    // Invalid UTF-8 (an overlong form); every byte, 0x98 included, must come back unchanged. The
    // second line holds every other byte and no "=", so it is kept as a value line.
    std::string file = "k=\xC0\x80\x98\xC7\r\n";
    // Line end characters would split the line and "=" would turn it into a parameter, so they are
    // left out, as is byte 0 by starting at 1.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n' && byte != '=') {
            file += static_cast<char>(byte);
        }
    }
    ASSERT_TRUE(Load(file));
    // Windows-1251 assigns no character to 0x98. It is read as U+0098, which gives it a way back
    // to the same byte.
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u"k"), u"\u0410\u0402\u0098\u0417");
    std::string expected = file;
    // Saving puts spaces around "=", so "k=" becomes "k = ". That is the sole difference, since
    // the second line is kept whole and the file has no final line end.
    expected.replace(0, 2, "k = ");
    EXPECT_EQ(Saved(), expected);
}

TEST_F(IniTest, DocumentOfAnUnreadFileIsWrittenInWindows1251) {
    ASSERT_FALSE(ini_.ЗагрузитьФайл(Path(folder_ / "missing.ini")));
    ASSERT_TRUE(ini_.ПараметрДобавить(u"", u"Ж"));
    ini_.ПараметрЗначение(u"", u"Ж", u"€中");
    // Ж and € have the Windows-1251 bytes C6 and 88. The last character has none and becomes "?",
    // so a save can succeed and still lose text.
    EXPECT_EQ(Saved(), "\xC6 = \x88?");
}

// --- Saving --------------------------------------------------------------------------------------

TEST_F(IniTest, EditAndSaveGiveExactBytes) {
    ASSERT_TRUE(Load("a = 1\r\nfree\r\n[S]\r\nb=2\r\n[T]\r\nc=3"));
    // Values set by an edit are not trimmed. The separator " = " followed by " 10 " gives two
    // spaces before 10 in the file, and reading the file back trims them to "10".
    ini_.ПараметрЗначение(u"", u"a", u" 10 ");
    ASSERT_TRUE(ini_.ПараметрДобавить(u"S", u"new"));
    ASSERT_TRUE(ini_.ПараметрПереименовать(u"S", u"b", u"bee"));
    ASSERT_TRUE(ini_.ЗначениеДобавить(u"S", u"x=y"));
    ASSERT_TRUE(ini_.РазделУдалить(u"T"));
    ASSERT_TRUE(ini_.РазделДобавить(u"U"));
    ASSERT_TRUE(ini_.ЗначениеПоменять(u"", 1, u"changed"));
    // Within a section parameters are written before value lines, and no line end follows the last
    // line. The new parameter has an empty value, so its line ends in the space after "=".
    EXPECT_EQ(Saved(), "a =  10 \r\nchanged\r\n[S]\r\nbee = 2\r\nnew = \r\nx=y\r\n[U]");

    // What edits alone can make changes shape when read back.
    ASSERT_TRUE(ini_.ЗагрузитьФайл(Path(folder_ / "saved.ini")));
    // The value line "x=y" was added as a value, but as text it is a parameter, so it comes back
    // as one.
    EXPECT_EQ(Dump(ini_), "[] a=10 |changed| [S] bee=2 new= x=y [U]");
}

TEST_F(IniTest, SavesSmallDocumentsExactly) {
    ASSERT_TRUE(Load(""));
    EXPECT_EQ(Saved(), "");
    ASSERT_TRUE(ini_.РазделДобавить(u"A"));
    EXPECT_EQ(Saved(), "[A]");
    ASSERT_TRUE(ini_.РазделПереименовать(u"", u"Top"));
    ASSERT_TRUE(ini_.ЗначениеДобавить(u"Top", u"v"));
    EXPECT_EQ(Saved(), "v\r\n[A]");  // the unnamed section's name lives in memory only
}

TEST_F(IniTest, SaveGoesToTheLoadedPathUnlessGivenAnother) {
    // The loaded text is longer than the next save to the same path and shorter than the last one,
    // so a save that left old bytes at the end would show. The empty path means the same as no
    // argument.
    ASSERT_TRUE(Load("a longer file than the saved one\r\n[A]"));
    const auto other = folder_ / "other.ini";
    ASSERT_TRUE(ini_.СохранитьФайл(Path(other)));
    // Saving to another path writes a copy; the object still belongs to the file it was loaded
    // from, and later saves without a path go there.
    EXPECT_EQ(ini_.ПутьКФайлу(), Path(file_));
    ASSERT_TRUE(ini_.ЗначениеПоменять(u"", 1, u"short"));
    ASSERT_TRUE(ini_.СохранитьФайл());
    EXPECT_EQ(ReadBytes(file_), "short\r\n[A]");
    ASSERT_TRUE(ini_.ЗначениеПоменять(u"", 1, u"the longest line of all of them"));
    ASSERT_TRUE(ini_.СохранитьФайл(u""));
    EXPECT_EQ(ReadBytes(file_), "the longest line of all of them\r\n[A]");
    EXPECT_EQ(ReadBytes(other), "a longer file than the saved one\r\n[A]");
}

// Every name of a file with hard links shows the saved text: a rename would replace only one.
TEST_F(IniTest, SaveReachesEveryHardLinkOfTheFile) {
    ASSERT_TRUE(Load("k=1"));
    const auto other = folder_ / "other name.ini";
    std::filesystem::create_hard_link(file_, other);
    ini_.ПараметрЗначение(u"", u"k", u"2");
    ASSERT_TRUE(ini_.СохранитьФайл());
    EXPECT_EQ(ReadBytes(file_), "k = 2");
    EXPECT_EQ(ReadBytes(other), "k = 2");
    // The count of two shows that both names still share one file, and that the save left no
    // further link to it.
    EXPECT_EQ(ini::testing::HardLinkCount(file_), 2u);
}

// A failed save reports false and leaves the folder exactly as it was: the former file whole and
// no temporary file.
TEST_F(IniTest, FailedSaveLeavesEverythingAsItWas) {
    ASSERT_TRUE(Load("k=former"));
    // The saved text would be "k = " and 1000 letters, 1004 bytes, well past the 100 bytes that
    // the write limit below lets through.
    ini_.ПараметрЗначение(u"", u"k", std::u16string(1000, u'x'));
    WriteBytes(folder_ / "plain", "not a folder");
    std::filesystem::create_directory(folder_ / "folder");
    // The targets are a path in a missing folder, one below a regular file, an existing folder,
    // and a path that ends in a slash.
    const std::u16string targets[] = {Path(folder_ / "no/such/folder.ini"),
                                      Path(folder_ / "plain/x.ini"), Path(folder_ / "folder"),
                                      Path(folder_.path()) + u"/"};
    // Taken after the helper file and folder are made, so that any difference later comes from the
    // saves.
    const auto before = Listing(folder_.path());
    for (const std::u16string& target : targets) {
        EXPECT_FALSE(ini_.СохранитьФайл(target)) << U8(target);
    }

    // A write that fails half-way: the writes stop after 100 bytes, as on a full disk.
    bool saved = true;
    {
        // The limit holds for the life of this object. The result is carried out of the block so
        // that the checks run after the limit has ended.
        const ini::testing::WritesFailPast full(100);
        saved = ini_.СохранитьФайл();
    }
    EXPECT_FALSE(saved);

    EXPECT_EQ(Listing(folder_.path()), before);
    EXPECT_EQ(ReadBytes(file_), "k=former");
}

TEST_F(IniTest, SaveToAnEmptyPathFails) {
    ASSERT_FALSE(ini_.ЗагрузитьФайл(u""));
    EXPECT_FALSE(ini_.СохранитьФайл());
    // The failed load left an empty document, so a save with an explicit path works, unlike on an
    // object that was never loaded.
    EXPECT_TRUE(ini_.СохранитьФайл(Path(file_)));
}

// --- Parameters ----------------------------------------------------------------------------------

TEST_F(WorkedExampleTest, ParameterNamesByPosition) {
    // Positions start at 1, and position 0 gives the count as text. A missing section gives an
    // empty string at position 0 and at 1, but a position outside the list of an existing section
    // throws.
    EXPECT_EQ(ini_.ПараметрНазвание(u"Colours", 0), u"3");
    EXPECT_EQ(ini_.ПараметрНазвание(u"Colours", 3), u"Tail");
    EXPECT_EQ(ini_.ПараметрНазвание(u"", 1), u"Затухание Max");
    EXPECT_EQ(ini_.ПараметрНазвание(u"Empty", 0), u"0");
    EXPECT_EQ(ini_.ПараметрНазвание(u"Missing", 0), u"");
    EXPECT_EQ(ini_.ПараметрНазвание(u"colours", 1), u"");
    EXPECT_THROW(ini_.ПараметрНазвание(u"Colours", 4), std::out_of_range);
    EXPECT_THROW(ini_.ПараметрНазвание(u"Colours", -1), std::out_of_range);
    EXPECT_THROW(ini_.ПараметрНазвание(u"Empty", 1), std::out_of_range);
}

TEST_F(WorkedExampleTest, WritingAValueChangesTheFirstOfItsNameOnly) {
    // Writing a value does not add anything: an unknown parameter, an unknown section and the
    // empty name are passed over silently. The saved text shows one change, in the first Head.
    ini_.ПараметрЗначение(u"Colours", u"Head", u"7");
    ini_.ПараметрЗначение(u"Colours", u"Missing", u"7");
    ini_.ПараметрЗначение(u"Nowhere", u"Head", u"7");
    ini_.ПараметрЗначение(u"Colours", u"", u"7");
    std::string expected = ReadBytes(kGolden / "worked_example.saved.ini");
    // "Head = 200" is 10 characters long, and find stops at the first one, so the second Head
    // keeps its 200 in the expected text.
    expected.replace(expected.find("Head = 200"), 10, "Head = 7");
    EXPECT_EQ(Saved(), expected);
}

// A name is taken if the section already has it, and that includes the parameter's own current
// name. Case makes a different name, and a name used in another section is free. With two Heads,
// the rename changes the first and leaves the second.
TEST_F(WorkedExampleTest, RenamingAParameterRefusesTakenNames) {
    EXPECT_FALSE(ini_.ПараметрПереименовать(u"Colours", u"Tail", u"Head"));
    EXPECT_FALSE(ini_.ПараметрПереименовать(u"Colours", u"Tail", u"Tail"));
    EXPECT_FALSE(ini_.ПараметрПереименовать(u"Colours", u"Missing", u"New"));
    EXPECT_FALSE(ini_.ПараметрПереименовать(u"Missing", u"Head", u"New"));
    EXPECT_TRUE(ini_.ПараметрПереименовать(u"Colours", u"Head", u"Top"));
    EXPECT_TRUE(ini_.ПараметрПереименовать(u"Colours", u"Tail", u"tail"));
    EXPECT_TRUE(ini_.ПараметрПереименовать(u"Colours", u"tail", u"Затухание Max"));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Top=200 Head=200 Затухание Max=a=b | [x]| "
              "[Empty]");
}

// Both Heads go in one call, so the count falls from 3 to 1 and Tail moves from position 3 to 1. A
// second call finds nothing and returns false.
TEST_F(WorkedExampleTest, DeletingAParameterRemovesEveryOneOfItsName) {
    EXPECT_TRUE(ini_.ПараметрУдалить(u"Colours", u"Head"));
    EXPECT_EQ(ini_.ПараметрНазвание(u"Colours", 0), u"1");
    EXPECT_EQ(ini_.ПараметрНазвание(u"Colours", 1), u"Tail");
    EXPECT_FALSE(ini_.ПараметрУдалить(u"Colours", u"Head"));
    EXPECT_FALSE(ini_.ПараметрУдалить(u"Empty", u"x"));
    EXPECT_FALSE(ini_.ПараметрУдалить(u"Missing", u"Tail"));
    EXPECT_TRUE(ini_.ПараметрУдалить(u"", u"Затухание Max"));
    EXPECT_EQ(Dump(ini_), "[] || [Colours] Tail=a=b | [x]| [Empty]");
}

TEST_F(IniTest, DeletingAParameterMovesTheLaterOnesUp) {
    ASSERT_TRUE(Load("a=1\r\nb=2\r\nc=3"));
    ASSERT_TRUE(ini_.ПараметрУдалить(u"", u"b"));
    EXPECT_EQ(ini_.ПараметрНазвание(u"", 2), u"c");
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u""), u"2");
}

TEST_F(WorkedExampleTest, AddingAParameterRefusesItsNameTwice) {
    EXPECT_TRUE(ini_.ПараметрДобавить(u"Empty", u"New"));
    EXPECT_EQ(ini_.ПараметрНазвание(u"Empty", 1), u"New");
    EXPECT_EQ(ini_.ПараметрЗначение(u"Empty", u"New"), u"");
    EXPECT_FALSE(ini_.ПараметрДобавить(u"Colours", u"Tail"));
    EXPECT_TRUE(ini_.ПараметрДобавить(u"Colours", u"tail"));
    EXPECT_FALSE(ini_.ПараметрДобавить(u"Missing", u"x"));
    // The add to the missing section above did not create that section, so the count is still 2.
    EXPECT_EQ(ini_.РазделНазвание(0), u"2");
    EXPECT_TRUE(ini_.ПараметрДобавить(u"Empty", u"spaced "));
    // Names given by edits are kept with their spaces. An empty result here means not found, which
    // looks the same as an empty value, so the write and lookup below confirm the name.
    EXPECT_EQ(ini_.ПараметрЗначение(u"Empty", u"spaced"), u"");
    ini_.ПараметрЗначение(u"Empty", u"spaced ", u"v");
    EXPECT_EQ(ini_.ПараметрЗначение(u"Empty", u"spaced "), u"v");
}

// --- Sections ------------------------------------------------------------------------------------

TEST_F(WorkedExampleTest, SectionNamesByPosition) {
    // The count leaves out the unnamed section, which is why position 1 is the first section with
    // a header and 3 is past the end.
    EXPECT_EQ(ini_.РазделНазвание(0), u"2");
    EXPECT_EQ(ini_.РазделНазвание(1), u"Colours");
    EXPECT_EQ(ini_.РазделНазвание(2), u"Empty");
    EXPECT_THROW(ini_.РазделНазвание(3), std::out_of_range);
    EXPECT_THROW(ini_.РазделНазвание(-1), std::out_of_range);
}

TEST_F(WorkedExampleTest, AddingAndRenamingSectionsRefuseTakenNames) {
    EXPECT_FALSE(ini_.РазделДобавить(u"Empty"));
    // The unnamed section already holds the empty name, so a section with that name cannot be
    // added until it is renamed.
    EXPECT_FALSE(ini_.РазделДобавить(u""));
    EXPECT_TRUE(ini_.РазделДобавить(u"New"));
    EXPECT_TRUE(ini_.РазделДобавить(u"empty"));
    EXPECT_FALSE(ini_.РазделПереименовать(u"Colours", u"Empty"));
    EXPECT_FALSE(ini_.РазделПереименовать(u"Colours", u"Colours"));
    EXPECT_FALSE(ini_.РазделПереименовать(u"Missing", u"X"));
    EXPECT_TRUE(ini_.РазделПереименовать(u"Colours", u"Paint"));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Paint] Head=200 Head=200 Tail=a=b | [x]| [Empty] [New] "
              "[empty]");
}

TEST_F(WorkedExampleTest, RenamedUnnamedSectionStaysAtPositionZero) {
    EXPECT_TRUE(ini_.РазделПереименовать(u"", u"Top"));
    EXPECT_EQ(ini_.ПараметрЗначение(u"Top", u"Затухание Max"), u"25");
    // After the rename no section has the empty name, so this lookup gives the empty string of a
    // missing section and not a count.
    EXPECT_EQ(ini_.ПараметрЗначение(u"", u""), u"");
    EXPECT_EQ(ini_.РазделНазвание(0), u"2");
    // The section at position 0 cannot be deleted under a new name either: the refusal goes by its
    // place, not by its name.
    EXPECT_FALSE(ini_.РазделУдалить(u"Top"));
    // The empty name is free now, and this adds an ordinary section at position 3. It is saved
    // under the header "[]", which a later load would file into the unnamed section.
    EXPECT_TRUE(ini_.РазделДобавить(u""));
    EXPECT_EQ(ini_.РазделНазвание(3), u"");
    EXPECT_TRUE(ini_.ЗначениеДобавить(u"", u"late"));
    EXPECT_EQ(Saved(), ReadBytes(kGolden / "worked_example.saved.ini") + "\r\n[]\r\nlate");
}

TEST_F(WorkedExampleTest, DeletingASectionDropsAllItHolds) {
    EXPECT_TRUE(ini_.РазделУдалить(u"Colours"));
    EXPECT_EQ(Dump(ini_), "[] Затухание Max=25 || [Empty]");
    EXPECT_FALSE(ini_.РазделУдалить(u"Colours"));
    EXPECT_FALSE(ini_.РазделУдалить(u""));
}

// --- Value lines ---------------------------------------------------------------------------------

TEST_F(WorkedExampleTest, ValueLinesByPosition) {
    // Value lines follow the rules of parameter names: position 0 gives the count, lines start at
    // 1, and a missing section gives an empty string instead of throwing.
    EXPECT_EQ(ini_.ЗначениеПолучить(u"", 0), u"1");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"", 1), u"");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Colours", 1), u" [x]");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Empty", 0), u"0");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Missing", 0), u"");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Missing", 1), u"");
    EXPECT_THROW(ini_.ЗначениеПолучить(u"Colours", 2), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеПолучить(u"Colours", -1), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеПолучить(u"Empty", 1), std::out_of_range);
}

// Position 0 can be read as the count but not written, so it throws like any position outside the
// list. A missing section returns false before the position matters.
TEST_F(WorkedExampleTest, ChangingAValueLineNeedsItsPosition) {
    EXPECT_TRUE(ini_.ЗначениеПоменять(u"Colours", 1, u"y"));
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Colours", 1), u"y");
    EXPECT_THROW(ini_.ЗначениеПоменять(u"Colours", 2, u"z"), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеПоменять(u"Colours", 0, u"z"), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеПоменять(u"Colours", -1, u"z"), std::out_of_range);
    EXPECT_FALSE(ini_.ЗначениеПоменять(u"Missing", 1, u"z"));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Head=200 Head=200 Tail=a=b |y| [Empty]");
}

// Value lines may repeat, so deletion goes by position and removes one line. With a, a, c,
// deleting position 2 leaves a, c and moves c from 3 to 2, after which position 3 throws.
TEST_F(WorkedExampleTest, AddingAndDeletingValueLines) {
    EXPECT_TRUE(ini_.ЗначениеДобавить(u"Empty", u"a"));
    EXPECT_TRUE(ini_.ЗначениеДобавить(u"Empty", u"a"));
    EXPECT_TRUE(ini_.ЗначениеДобавить(u"Empty", u"c"));
    EXPECT_FALSE(ini_.ЗначениеДобавить(u"Missing", u"a"));
    EXPECT_TRUE(ini_.ЗначениеУдалить(u"Empty", 2));
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Empty", 0), u"2");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Empty", 2), u"c");

    EXPECT_TRUE(ini_.ЗначениеУдалить(u"Colours", 1));
    EXPECT_EQ(ini_.ЗначениеПолучить(u"Colours", 0), u"0");
    EXPECT_THROW(ini_.ЗначениеУдалить(u"Colours", 1), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеУдалить(u"Empty", 0), std::out_of_range);
    EXPECT_THROW(ini_.ЗначениеУдалить(u"Empty", 3), std::out_of_range);
    EXPECT_FALSE(ini_.ЗначениеУдалить(u"Missing", 1));
    EXPECT_EQ(Dump(ini_),
              "[] Затухание Max=25 || [Colours] Head=200 Head=200 Tail=a=b [Empty] |a| |c|");
}

// --- The 16-bit bound ----------------------------------------------------------------------------

std::string Lines(int count, const std::string& prefix, const std::string& suffix = "") {
    // Builds count lines, each with its own line end: two lines with prefix "p" and suffix "=v"
    // give p1=v and p2=v. The trailing line end lets the next piece of a file follow directly.
    std::string lines;
    for (int i = 1; i <= count; ++i) {
        lines += prefix + std::to_string(i) + suffix + "\r\n";
    }
    return lines;
}

TEST_F(IniTest, FullListsWorkAndRefuseOneMore) {
    // 32767 is the largest signed 16-bit number and so the highest position. The 32766 numbered
    // sections and [full] reach it, without counting the unnamed one. Sections, parameters and
    // value lines each have a bound of their own.
    ASSERT_TRUE(
        Load(Lines(32766, "[s", "]") + "[full]\r\n" + Lines(32767, "p", "=v") + Lines(32767, "v")));
    EXPECT_EQ(ini_.РазделНазвание(0), u"32767");
    EXPECT_EQ(ini_.РазделНазвание(32767), u"full");
    EXPECT_EQ(ini_.ПараметрНазвание(u"full", 32767), u"p32767");
    EXPECT_EQ(ini_.ЗначениеПолучить(u"full", 32767), u"v32767");

    EXPECT_THROW(ini_.РазделДобавить(u"more"), std::overflow_error);
    EXPECT_THROW(ini_.ПараметрДобавить(u"full", u"more"), std::overflow_error);
    EXPECT_THROW(ini_.ЗначениеДобавить(u"full", u"more"), std::overflow_error);
    EXPECT_FALSE(ini_.РазделДобавить(u"full"));  // a refused name is no add at all

    // The full document must also pass through a save and a load, so the bound may not turn away
    // the last permitted entry.
    const std::string saved = Saved();
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Saved(), saved);

    // One deletion in each list makes room again. With s1 gone, full moves to position 32766, and
    // the new section takes 32767.
    EXPECT_TRUE(ini_.ЗначениеУдалить(u"full", 32767));
    EXPECT_TRUE(ini_.ПараметрУдалить(u"full", u"p1"));
    EXPECT_TRUE(ini_.РазделУдалить(u"s1"));
    EXPECT_TRUE(ini_.РазделДобавить(u"more"));
    EXPECT_EQ(ini_.РазделНазвание(32767), u"more");
}

// Passing the bound makes the load return false but keeps what was read before that line, unlike
// an unreadable path, which leaves an empty document. Nothing after that line is read, even where
// it would fit: late=1 does not reach s32767, and [A] is not added.
TEST_F(IniTest, LoadStopsAtTheLineThatWouldPassTheBound) {
    const struct {
        std::string file;
        std::function<void(const clsINI&)> check;
    } cases[] = {
        {Lines(32768, "[s", "]") + "late=1",
         [](const clsINI& ini) {
             EXPECT_EQ(ini.РазделНазвание(0), u"32767");
             EXPECT_EQ(ini.ПараметрЗначение(u"s32767", u""), u"0");
         }},
        {Lines(32768, "p", "=v") + "[A]",
         [](const clsINI& ini) {
             EXPECT_EQ(ini.ПараметрЗначение(u"", u""), u"32767");
             EXPECT_EQ(ini.РазделНазвание(0), u"0");
         }},
        {"[A]\r\n" + Lines(32768, "v"),
         [](const clsINI& ini) { EXPECT_EQ(ini.ЗначениеПолучить(u"A", 0), u"32767"); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Load(c.file));
        // Checked although the load returned false, because the part of the document that was kept
        // is what each case is about.
        c.check(ini_);
    }
}

}  // namespace
