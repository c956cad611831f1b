// The settings dialog's model: the four numbers of the rain as the program reads them from its
// settings file, checked against the ranges the rain can use, and written back into that file
// through clsINI's own editing, which keeps every other line the file holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/SettingsPlaces.h"

namespace app {

// One number the dialog edits.
struct EditedSetting {
    std::u16string_view key;  // in the unnamed section of the settings file
    // The setting in the user's words, as the dialog labels it and its report names it.
    std::string_view label;
    std::uint8_t lowest;
    std::uint8_t highest;
};

// In the order the dialog shows them. No column or row means no room for a glyph, which ends the
// rain with an error, so the dialog does not offer it.
extern const std::array<EditedSetting, 4> kEditedSettings;

// The four numbers, in the order of kEditedSettings.
using EffectValues = std::array<std::uint8_t, 4>;

// Returns the number that text stands for when it is a whole number in the setting's range
// (plain decimal digits), or nothing.
std::optional<std::uint8_t> ParseSetting(const EditedSetting& setting, std::u16string_view text);

// Returns the sentence that says the setting's range, for a text that ParseSetting refuses.
std::string OutOfRangeReport(const EditedSetting& setting);

// The file the dialog reads and writes, in clsINI's form.
struct SettingsFileToEdit {
    std::u16string path;
    // Whether the file was found, so that OK writes it rather than creating it.
    bool exists = false;
    // The folder to make before a save creates the file; empty when there is none to make.
    std::u16string folder;
};

// Returns the file that the program reads, when there is one; else a new file in the first of
// the environment's settings folders (the user's own), or beside the executable when it has
// none, or in the current folder when even that is unknown.
SettingsFileToEdit ChooseSettingsFile(const Environment& environment);

// What saving needs of the system besides clsINI: each platform fills it, tests give their own.
// Paths are in clsINI's form.
struct SettingsFileAccess {
    // Makes the folder and those above it that are missing; returns nothing when the folder
    // exists afterwards, else the reason as a clause.
    std::function<std::optional<std::string>(const std::u16string& folder)> makeFolder;
    // Returns why the file could not be saved, as a clause; asked after a save failed.
    std::function<std::string(const std::u16string& path)> whyNotSaved;
};

class SettingsEditor {
public:
    // Reads the file, which need not exist: its values are then the defaults.
    SettingsEditor(SettingsFileToEdit file, SettingsFileAccess access);

    const std::u16string& Path() const { return file_.path; }
    bool FileExists() const { return file_.exists; }
    // The values the program would use with this file.
    const EffectValues& Values() const { return values_; }

    // Reads the file again, sets the four keys of its unnamed section (adding those it lacks)
    // and saves it, every other parameter, value line and section kept; returns nothing when the
    // file holds the values, else the sentence that says why not, the file's bytes then as they
    // were. A file that exists but cannot be read is not written over.
    std::optional<std::string> Save(const EffectValues& values);

private:
    SettingsFileToEdit file_;
    SettingsFileAccess access_;
    EffectValues values_{};
};

}  // namespace app
