// The screen saver's settings dialog: the four numbers of the rain, each with its range, and
// the file that OK writes them to.
#pragma once

#include "screen/win32/Win32Api.h"

#include "app/SettingsEditor.h"

namespace screen::win32 {

enum class SettingsDialogEnd { kSaved, kCancelled };

// Shows the dialog, modal, and returns when it closes: after OK has saved the values, or after
// Cancel, Esc or the close box, which change nothing. OK with a value out of its range, or a
// save that fails, keeps the dialog open and says why in it. The dialog is owned by owner and
// centred on it when owner is a window, else centred on the primary monitor. Throws
// std::runtime_error, with the sentence to report, when the dialog cannot be shown.
SettingsDialogEnd ShowSettingsDialog(app::SettingsEditor& editor, HWND owner);

}  // namespace screen::win32
