// What the settings dialog's saves need of Windows: folders made, and a failed save explained in
// the system's own words.
#pragma once

#include "app/SettingsEditor.h"

namespace screen::win32 {

app::SettingsFileAccess SettingsFileAccess();

}  // namespace screen::win32
