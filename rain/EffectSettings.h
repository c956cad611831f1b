// The four numbers that shape the rain, read from the settings file beside the program.
#pragma once

#include <memory>
#include <string_view>

#include "ini/clsINI.h"
#include "rain/RainField.h"

namespace rain {

inline constexpr std::u16string_view kSettingsFileName = u"Tavrel_Setting.ini";

// The keys of the four settings in the unnamed section of the settings file.
inline constexpr std::u16string_view kFadeMaxKey = u"Затухание Max";
inline constexpr std::u16string_view kFadeMinKey = u"Затухание Min";
inline constexpr std::u16string_view kColumnsAcrossKey = u"Символов по горизонтали";
inline constexpr std::u16string_view kRowsDownKey = u"Символов по вертикали";

// Loads the settings file at settingsPath into Ini (created on first use) and replaces
// FadeMax, FadeMin, ColumnsAcross and RowsDown, in that order, from the unnamed section.
// A missing file is no error of its own. Throws std::invalid_argument at the first value that
// is not a whole number from 0 to 255 (the empty text included); the settings read before it
// keep their new values, it and the later ones keep theirs.
void LoadEffectSettings(std::unique_ptr<clsINI>& Ini, std::u16string_view settingsPath,
                        RainField& field);

// Returns text as a number from 0 to 255: plain decimal digits, leading zeros allowed.
// Throws std::invalid_argument for anything else.
std::uint8_t SettingToByte(std::u16string_view text, std::string_view key);

}  // namespace rain
