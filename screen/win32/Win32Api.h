// The Windows API for the Win32 layer. <windows.h> defines HWND_TOP, HWND_TOPMOST, SWP_NOSIZE
// and others as macros, which would rewrite screen/platform.h's constants of those names were
// platform.h read after it; so every file of the layer takes Windows from here, after it. From
// then on those names are Windows' own, of Windows' types.
#pragma once

// clang-format off
#include "screen/platform.h"
#include <windows.h>
// clang-format on
