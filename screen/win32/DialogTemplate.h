// A dialog's template built in memory, in the extended form that DialogBoxIndirectParamW takes:
// the dialog needs no resource compiler and no resource in the program.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/win32/Win32Api.h"

namespace screen::win32 {

class DialogTemplate {
public:
    // Sizes are in dialog units, which follow the font: the system's dialog font for
    // DS_SHELLFONT with "MS Shell Dlg".
    DialogTemplate(std::wstring_view title, DWORD style, short width, short height,
                   std::wstring_view font, WORD points);

    // The predefined control classes, by the ordinal that the template gives them.
    static constexpr WORD kButton = 0x0080;
    static constexpr WORD kEdit = 0x0081;
    static constexpr WORD kStatic = 0x0082;

    void Add(WORD classOrdinal, DWORD id, std::wstring_view text, DWORD style, short x, short y,
             short width, short height, DWORD exStyle = 0);
    // A control of a class registered by name, such as the common controls'.
    void Add(std::wstring_view className, DWORD id, std::wstring_view text, DWORD style, short x,
             short y, short width, short height, DWORD exStyle = 0);

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Put(std::uint32_t value);
    void Put(std::wstring_view text);
    void AlignToDword();
    void Item(DWORD id, DWORD style, short x, short y, short width, short height, DWORD exStyle);
    void Finish(std::wstring_view text);

    // Words, which keeps the whole template aligned to them; items start on 32-bit boundaries.
    std::vector<WORD> words_;
};

}  // namespace screen::win32
