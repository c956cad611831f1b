// What only the Win32 file layer meets: file attributes, devices, other programs' handles, and
// saves that its seam fails at a chosen step.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ini/FileLayer.h"
#include "ini/FileLayerWin32.h"
#include "tests/ini/TestFiles.h"

namespace {

using namespace ini::testing;

// The system's number for the file that the path names now, or 0 when there is none.
std::uint64_t FileId(const std::filesystem::path& path) {
    const auto status = SystemStatus(path);
    return status ? (std::uint64_t{status->nFileIndexHigh} << 32) | status->nFileIndexLow : 0;
}

// A file of one name is replaced by a new one, never written into, so that a save cut short
// cannot cut it; only a file of several names is written in place, so that every name shows the
// new text. msvcrt's rename refuses an existing target, and a layer that took that refusal as
// leave to write in place would write every file in place.
TEST(ReplaceWholeFileTest, ReplacesAFileOfOneNameAndWritesOneOfSeveralInPlace) {
    for (const bool severalNames : {false, true}) {
        SCOPED_TRACE(severalNames ? "several names" : "one name");
        ScratchFolder folder;
        const auto file = folder / "s.ini";
        WriteBytes(file, "k=former");
        if (severalNames) {
            std::filesystem::create_hard_link(file, folder / "other.ini");
        }
        const std::uint64_t before = FileId(file);
        ASSERT_NE(before, 0u);
        ASSERT_TRUE(ini::ReplaceWholeFile(PathText(file), "k=new"));
        EXPECT_EQ(ReadBytes(file), "k=new");
        EXPECT_EQ(FileId(file) == before, severalNames);
    }
}

// Under Wine as root the system itself opens such a file for writing and moves another over it:
// only the layer's own look at the attribute keeps it.
TEST(ReplaceWholeFileTest, LeavesAFileWithTheReadOnlyAttributeAsItIs) {
    ScratchFolder folder;
    const auto file = folder / "s.ini";
    WriteBytes(file, "k=former");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(ini::ReplaceWholeFile(PathText(file), "k=new"));
    EXPECT_EQ(ReadBytes(file), "k=former");
    EXPECT_EQ(Listing(folder.path()), std::vector<std::string>{"s.ini"});

    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(ini::ReplaceWholeFile(PathText(file), "k=new"));
    EXPECT_EQ(ReadBytes(file), "k=new");
}

// Whichever step fails, the target keeps its former bytes (or stays absent) and the new file
// is gone again.
TEST(ReplaceWholeFileTest, ASaveThatFailsAtAnyStepLeavesTheFolderAsItWas) {
    const struct {
        const char* what;
        ini::win32::SaveFaults faults;
    } steps[] = {
        {"the first write", {.writeLimit = 0, .failReplace = false}},
        {"a write part way", {.writeLimit = 100, .failReplace = false}},
        {"the last write, one byte short", {.writeLimit = 999, .failReplace = false}},
        {"the move over the target", {.writeLimit = std::nullopt, .failReplace = true}},
    };
    for (const bool exists : {true, false}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.what) + (exists ? ", former file" : ", no former file"));
            ScratchFolder folder;
            const auto file = folder / "s.ini";
            if (exists) {
                WriteBytes(file, "k=former");
            }
            const auto before = Listing(folder.path());
            const ini::win32::SaveFaults former = ini::win32::SetSaveFaults(step.faults);
            const bool saved = ini::ReplaceWholeFile(PathText(file), std::string(1000, 'x'));
            ini::win32::SetSaveFaults(former);
            EXPECT_FALSE(saved);
            EXPECT_EQ(Listing(folder.path()), before);
            if (exists) {
                EXPECT_EQ(ReadBytes(file), "k=former");
            }
        }
    }
}

// Another program that holds the file open without letting it be deleted keeps it from being
// replaced; the save fails, the file stays whole, and the next save once it is closed works.
TEST(ReplaceWholeFileTest, AFileThatAnotherHandleHoldsStaysWhole) {
    ScratchFolder folder;
    const auto file = folder / "s.ini";
    WriteBytes(file, "k=former");
    const HANDLE held =
        ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool saved = ini::ReplaceWholeFile(PathText(file), "k=new");
    ::CloseHandle(held);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(file), "k=former");
    EXPECT_EQ(Listing(folder.path()), std::vector<std::string>{"s.ini"});
    EXPECT_TRUE(ini::ReplaceWholeFile(PathText(file), "k=new"));
    EXPECT_EQ(ReadBytes(file), "k=new");
}

// Neither a device nor a name cut short by U+0000 is a settings file; the name cut at U+0000
// would be the existing file "s".
TEST(FileLayerTest, DevicesAndNamesWithNulNameNoSettingsFile) {
    ScratchFolder folder;
    WriteBytes(folder / "s", "k=former");
    const std::u16string names[] = {u"NUL", u"CON", u"\\\\.\\NUL",
                                    PathText(folder / "s") + std::u16string(1, u'\0') + u"x"};
    for (const std::u16string& name : names) {
        EXPECT_EQ(ini::ReadWholeFile(name), std::nullopt) << name.size();
        EXPECT_FALSE(ini::ReplaceWholeFile(name, "k=new")) << name.size();
    }
    EXPECT_EQ(ReadBytes(folder / "s"), "k=former");
    EXPECT_EQ(Listing(folder.path()), std::vector<std::string>{"s"});
}

// The new file takes the former one's place with its attributes: a hidden file stays hidden.
TEST(ReplaceWholeFileTest, KeepsTheHiddenAndArchiveAttributes) {
    ScratchFolder folder;
    const auto file = folder / "s.ini";
    WriteBytes(file, "k=former");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), kept));
    if ((::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
        GTEST_SKIP() << "this file system does not keep the hidden attribute";
    }
    ASSERT_TRUE(ini::ReplaceWholeFile(PathText(file), "k=new"));
    EXPECT_EQ(ReadBytes(file), "k=new");
    EXPECT_EQ(::GetFileAttributesW(file.c_str()) & kept, kept);
}

}  // namespace
