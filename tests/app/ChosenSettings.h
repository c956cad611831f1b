// What the settings search of a system finds, as the tests of each system's environment see it.
#pragma once

#include <string>
#include <utility>

#include "app/SettingsPlaces.h"
#include "ini/clsINI.h"

namespace tests {

// The path that the search chooses, and the value of Затухание Max that a load through it reads.
inline std::pair<std::u16string, std::u16string> ChosenSettings(
    const app::Environment& environment) {
    const std::u16string path = app::SettingsFilePath(environment);
    clsINI ini;
    ini.ЗагрузитьФайл(path);
    return {path, ini.ПараметрЗначение(u"", u"Затухание Max")};
}

}  // namespace tests
