// The fixture and the dump of whole documents that the settings tests of every system share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "ini/clsINI.h"
#include "tests/ini/TestFiles.h"

namespace ini::testing {

inline int Count(const std::u16string& text) {
    return std::stoi(U8(text));
}

// The whole document in one line: "[section]" for each section, then "name=value" for each
// parameter and "|line|" for each value line. The value of a parameter with the empty name cannot
// be read (the empty name asks for the count), so it shows as "=".
inline std::string Dump(const clsINI& ini) {
    std::string dump;
    const int named = Count(ini.РазделНазвание(0));
    for (int position = 0; position <= named; ++position) {
        const std::u16string section =
            position == 0 ? u"" : ini.РазделНазвание(static_cast<std::int16_t>(position));
        dump += (position == 0 ? "[" : " [") + U8(section) + "]";
        const int parameters = Count(ini.ПараметрНазвание(section, 0));
        for (int k = 1; k <= parameters; ++k) {
            const std::u16string name = ini.ПараметрНазвание(section, static_cast<std::int16_t>(k));
            dump += " " + U8(name) + "=" +
                    (name.empty() ? "" : U8(ini.ПараметрЗначение(section, name)));
        }
        const int values = Count(ini.ЗначениеПолучить(section, 0));
        for (int k = 1; k <= values; ++k) {
            dump += " |" + U8(ini.ЗначениеПолучить(section, static_cast<std::int16_t>(k))) + "|";
        }
    }
    return dump;
}

class IniTest : public ::testing::Test {
protected:
    bool Load(std::string_view bytes) {
        WriteBytes(file_, bytes);
        return ini_.ЗагрузитьФайл(Path(file_));
    }
    // Saves to a file of its own and returns its bytes.
    std::string Saved() {
        const auto saved = folder_ / "saved.ini";
        EXPECT_TRUE(ini_.СохранитьФайл(Path(saved)));
        return ReadBytes(saved);
    }
    static std::u16string Path(const std::filesystem::path& path) {
        return ini::testing::PathText(path);
    }

    ScratchFolder folder_;
    std::filesystem::path file_ = folder_ / "settings.ini";
    clsINI ini_;
};

}  // namespace ini::testing
