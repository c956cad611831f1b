// What the settings dialog's saves ask of Windows: folders made, and a failed save explained.
#include "screen/win32/SettingsFiles.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "screen/Reports.h"
#include "screen/win32/Win32Api.h"
#include "tests/ini/TestFiles.h"

namespace {

using ini::testing::PathText;
using ini::testing::ScratchFolder;
using ini::testing::WriteBytes;

// makeFolder answers nullopt when the folder is there at the end, made now or before, and
// otherwise a text that says why not.
TEST(SettingsFileAccess, MakesEachMissingFolderAndSaysWhyWhenItCannot) {
    const ScratchFolder root;
    const app::SettingsFileAccess access = screen::win32::SettingsFileAccess();
    // None of the three levels has been made yet, so a single call has to create them all.
    const auto nested = root / "AppData" / "Roaming" / "Tavrel";
    EXPECT_EQ(access.makeFolder(PathText(nested)), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // There already: nothing to say.
    EXPECT_EQ(access.makeFolder(PathText(nested)), std::nullopt);

    // A file where the folder should be.
    WriteBytes(root / "Taken", "x");
    const std::optional<std::string> refused = access.makeFolder(PathText(root / "Taken"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->empty());
    // The refusal must leave the file as it is, not put a folder in its place.
    EXPECT_FALSE(std::filesystem::is_directory(root / "Taken"));
}

TEST(SettingsFileAccess, NamesTheReadOnlyAttributeAFileHeldOpenAndAMissingFolder) {
    const ScratchFolder root;
    const app::SettingsFileAccess access = screen::win32::SettingsFileAccess();

    const auto readOnly = root / "ReadOnly.ini";
    WriteBytes(readOnly, "x");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(access.whyNotSaved(PathText(readOnly)), reports::SettingsFileReadOnly());
    // Windows refuses to delete a read-only file, so the attribute comes off before the scratch
    // folder is cleared away.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    // Another program holds the file and lets nobody else write it.
    const auto held = root / "Held.ini";
    WriteBytes(held, "x");
    // Sharing only FILE_SHARE_READ makes each later open for writing fail with a sharing violation
    // for as long as this handle is open.
    const HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // Asked before CloseHandle, because once the handle is closed nothing stands in the way of a
    // write.
    const std::string why = access.whyNotSaved(PathText(held));
    CloseHandle(holder);
    // rfind with position 0 can match only at the very start, so this tests the prefix; what
    // follows the bracket is left open.
    EXPECT_EQ(why.rfind("the file could not be written (", 0), 0u) << why;
    EXPECT_EQ(why.find("no reason given"), std::string::npos) << why;

    // The folder "Missing" is never made, so here the path fails at its folder, not at the file.
    const std::string missing = access.whyNotSaved(PathText(root / "Missing" / "Tavrel.ini"));
    EXPECT_EQ(missing.rfind("the file could not be written (", 0), 0u) << missing;
    EXPECT_EQ(missing.find("no reason given"), std::string::npos) << missing;
    // The probe that asked the folder leaves nothing behind.
    EXPECT_EQ(ini::testing::Listing(root.path()),
              (std::vector<std::string>{"Held.ini", "ReadOnly.ini"}));
}

}  // namespace
