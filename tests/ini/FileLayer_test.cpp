// The file layer's load and save, the same on every system; FileLayerPosix_test.cpp and
// FileLayerWin32_test.cpp hold what only one system has.
#include "ini/FileLayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/ini/TestFiles.h"

namespace {

using ini::testing::PathText;

TEST(ReadWholeFileTest, ReadsEveryByteOrNothing) {
    ini::testing::ScratchFolder folder;
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    ini::testing::WriteBytes(folder / "f", bytes);
    EXPECT_EQ(ini::ReadWholeFile(PathText(folder / "f")), bytes);
    EXPECT_EQ(ini::ReadWholeFile(PathText(folder / "missing")), std::nullopt);
    EXPECT_EQ(ini::ReadWholeFile(PathText(folder.path())), std::nullopt);
    // A device gives bytes (here none) but is not a settings file.
#ifdef _WIN32
    EXPECT_EQ(ini::ReadWholeFile(u"NUL"), std::nullopt);
#else
    EXPECT_EQ(ini::ReadWholeFile(u"/dev/null"), std::nullopt);
#endif
}

TEST(ReadWholeFileTest, RefusesFilesPastTheLimit) {
    ini::testing::ScratchFolder folder;
    ini::testing::WriteBytes(folder / "f", std::string(5000, 'x'));
    const std::u16string path = PathText(folder / "f");
    EXPECT_EQ(ini::ReadWholeFile(path, 5000), std::string(5000, 'x'));
    EXPECT_EQ(ini::ReadWholeFile(path, 4999), std::nullopt);
    EXPECT_EQ(ini::ReadWholeFile(path, 0), std::nullopt);
}

// Files larger than the default limit, which the layers read in several steps.
TEST(ReadWholeFileTest, ReadsLargeFilesWholeUpToTheLimit) {
    ini::testing::ScratchFolder folder;
    std::string bytes((std::size_t{40} << 20) + 3, 'x');
    bytes[bytes.size() / 3] = 'a';
    bytes.back() = 'z';
    ini::testing::WriteBytes(folder / "f", bytes);
    const std::u16string path = PathText(folder / "f");
    // Compared here, since a failure would print every byte of both.
    const auto readsWhole = [&](std::size_t limit) {
        const std::optional<std::string> read = ini::ReadWholeFile(path, limit);
        return read.has_value() && *read == bytes;
    };
    EXPECT_TRUE(readsWhole(std::size_t{64} << 20));
    EXPECT_TRUE(readsWhole(bytes.size()));
    EXPECT_FALSE(ini::ReadWholeFile(path, bytes.size() - 1).has_value());
    EXPECT_FALSE(ini::ReadWholeFile(path).has_value());
}

TEST(ReplaceWholeFileTest, WritesNewFilesInTheCurrentFolderToo) {
    ini::testing::ScratchFolder folder;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const bool written = ini::ReplaceWholeFile(u"relative.ini", "text");
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(written);
    EXPECT_EQ(ini::testing::ReadBytes(folder / "relative.ini"), "text");
    EXPECT_FALSE(ini::ReplaceWholeFile(u"", "text"));
}

}  // namespace
