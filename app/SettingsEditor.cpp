#include "app/SettingsEditor.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "ini/PathBytes.h"
#include "ini/TextFile.h"
#include "ini/clsINI.h"
#include "rain/EffectSettings.h"
#include "rain/RainField.h"
#include "screen/Reports.h"

namespace app {

const std::array<EditedSetting, 4> kEditedSettings = {{
    {rain::kColumnsAcrossKey, "Glyph columns across the screen", 1, 255},
    {rain::kRowsDownKey, "Glyph rows down the screen", 1, 255},
    {rain::kFadeMaxKey, "Fastest fade of a trail", 0, 255},
    {rain::kFadeMinKey, "Slowest fade of a trail", 0, 255},
}};

namespace {

std::string Shown(std::u16string_view path) {
    return ini::EncodeFileText(path, ini::Encoding::kUtf8);
}

std::u16string Decimal(std::uint8_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// How many parameters of the unnamed section have the name.
int Occurrences(const clsINI& Ini, std::u16string_view key) {
    const std::u16string count = Ini.ПараметрНазвание(u"", 0);
    const int parameters = std::stoi(std::string(count.begin(), count.end()));
    int found = 0;
    for (int position = 1; position <= parameters; ++position) {
        found += Ini.ПараметрНазвание(u"", static_cast<std::int16_t>(position)) == key ? 1 : 0;
    }
    return found;
}

void SetInUnnamedSection(clsINI& Ini, std::u16string_view key, std::u16string_view value) {
    // A load gives every parameter of a name the value of its last line, so a key written twice
    // would read back with the old value whatever the first one held: the two become one.
    if (Occurrences(Ini, key) > 1) {
        Ini.ПараметрУдалить(u"", key);
    }
    // Refused, and harmless, when the key is there already.
    Ini.ПараметрДобавить(u"", key);
    Ini.ПараметрЗначение(u"", key, value);
}

}  // namespace

std::optional<std::uint8_t> ParseSetting(const EditedSetting& setting, std::u16string_view text) {
    std::uint8_t value = 0;
    try {
        // The program's own reading of a setting, so that the dialog takes what it takes.
        value = rain::SettingToByte(text, "");
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    if (value < setting.lowest || value > setting.highest) {
        return std::nullopt;
    }
    return value;
}

std::string OutOfRangeReport(const EditedSetting& setting) {
    return reports::SettingOutOfRange(setting.label, setting.lowest, setting.highest);
}

SettingsFileToEdit ChooseSettingsFile(const Environment& environment) {
    if (const std::optional<std::string> found = FoundSettingsFile(environment)) {
        return {ini::PathFromBytes(*found), true, u""};
    }
    const std::string& folder = environment.settingsFolders.empty()
                                    ? environment.executableFolder
                                    : environment.settingsFolders.front();
    if (folder.empty()) {
        return {std::u16string(rain::kSettingsFileName), false, u""};
    }
    const std::string name = ini::PathToBytes(rain::kSettingsFileName).value_or(std::string());
    return {ini::PathFromBytes(JoinPath(folder, name, environment.separator)), false,
            ini::PathFromBytes(folder)};
}

SettingsEditor::SettingsEditor(SettingsFileToEdit file, SettingsFileAccess access)
    : file_(std::move(file)), access_(std::move(access)) {
    rain::ClockSeededRandom unused;
    rain::RainField field(unused);
    std::unique_ptr<clsINI> Ini;
    try {
        rain::LoadEffectSettings(Ini, file_.path, field);
    } catch (const std::exception&) {
        // The program stops at the first value that is no number and keeps the defaults from
        // there on; the dialog shows what it would use.
    }
    values_ = {field.ColumnsAcross, field.RowsDown, field.FadeMax, field.FadeMin};
}

std::optional<std::string> SettingsEditor::Save(const EffectValues& values) {
    clsINI Ini;
    // Read again: what another program wrote while the dialog was open is kept as well.
    if (!Ini.ЗагрузитьФайл(file_.path) && FileExists()) {
        return reports::SettingsNotSaved(Shown(file_.path), reports::SettingsFileUnreadable());
    }
    if (!FileExists() && !file_.folder.empty()) {
        if (const std::optional<std::string> why = access_.makeFolder(file_.folder)) {
            return reports::SettingsNotSaved(
                Shown(file_.path), reports::SettingsFolderNotMade(Shown(file_.folder), *why));
        }
    }
    try {
        for (std::size_t i = 0; i < kEditedSettings.size(); ++i) {
            SetInUnnamedSection(Ini, kEditedSettings[i].key, Decimal(values[i]));
        }
    } catch (const std::exception& error) {
        // A section at its 32767 parameters takes no new one, and memory can run out.
        return reports::SettingsNotSaved(Shown(file_.path),
                                         reports::SettingsFileNotEdited(error.what()));
    }
    if (!Ini.СохранитьФайл()) {
        return reports::SettingsNotSaved(Shown(file_.path), access_.whyNotSaved(file_.path));
    }
    values_ = values;
    file_.exists = true;
    return std::nullopt;
}

}  // namespace app
