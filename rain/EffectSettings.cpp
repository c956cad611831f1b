/*
 * Copies four settings from an INI document into the byte members of a RainField. kSettings pairs
 * each key with the member it fills, and LoadEffectSettings walks that table from top to bottom,
 * passing each text through SettingToByte. A rejected text ends the walk by exception.
 */
#include "rain/EffectSettings.h"

#include <stdexcept>
#include <string>

#include "screen/Reports.h"

namespace rain {

namespace {

struct Setting {
    std::u16string_view key;
    std::string_view keyForMessages;  // the same key, UTF-8
    std::uint8_t RainField::*member;
};

constexpr Setting kSettings[] = {
    {kFadeMaxKey, "Затухание Max", &RainField::FadeMax},
    {kFadeMinKey, "Затухание Min", &RainField::FadeMin},
    {kColumnsAcrossKey, "Символов по горизонтали", &RainField::ColumnsAcross},
    {kRowsDownKey, "Символов по вертикали", &RainField::RowsDown},
};

}  // namespace

std::uint8_t SettingToByte(std::u16string_view text, std::string_view key) {
    unsigned value = 0;
    bool valid = !text.empty();
    for (const char16_t ch : text) {
        if (ch < u'0' || ch > u'9') {
            valid = false;
            break;
        }
        value = value * 10 + (ch - u'0');
        // Testing after each digit keeps value at 255 or less before the next multiplication, so a
        // long text cannot overflow it: "256" stops at its third digit, "007" gives 7.
        if (value > 255) {
            valid = false;
            break;
        }
    }
    if (!valid) {
        throw std::invalid_argument(reports::SettingNotANumber(key));
    }
    return static_cast<std::uint8_t>(value);
}

void LoadEffectSettings(std::unique_ptr<clsINI>& Ini, std::u16string_view settingsPath,
                        RainField& field) {
    if (!Ini) {
        Ini = std::make_unique<clsINI>();
    }
    // A missing or unreadable file leaves an empty document: every value below is then empty.
    Ini->ЗагрузитьФайл(settingsPath);
    for (const Setting& setting : kSettings) {
        // The conversion throws before the assignment, so a rejected text leaves its member
        // unchanged.
        field.*setting.member =
            SettingToByte(Ini->ПараметрЗначение(u"", setting.key), setting.keyForMessages);
    }
}

}  // namespace rain
