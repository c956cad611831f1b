/*
 * Writes an extended dialog template as one run of 16-bit words, in the order the system reads
 * them. The constructor lays down the header with a count of zero controls; each Add then appends
 * one control, and Item raises that count. Adding can move the words, so a pointer from get()
 * holds only until the next Add.
 */
#include "screen/win32/DialogTemplate.h"

namespace screen::win32 {

namespace {

// Where the count of controls stands: after dlgVer, signature, helpID, exStyle and style.
constexpr std::size_t kItemCountWord = 8;

}  // namespace

DialogTemplate::DialogTemplate(std::wstring_view title, DWORD style, short width, short height,
                               std::wstring_view font, WORD points) {
    words_ = {1, 0xFFFF};  // dlgVer and signature: DLGTEMPLATEEX
    Put(0);                // helpID
    Put(0);                // exStyle
    Put(style);
    words_.push_back(0);  // cDlgItems, counted by Add
    for (const short value : {short{0}, short{0}, width, height}) {
        words_.push_back(static_cast<WORD>(value));
    }
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the dialog's own class
    Put(title);
    // The system reads the font fields only when this bit is set; written without it, they would
    // be taken for the start of the first control.
    if ((style & DS_SETFONT) != 0) {
        words_.push_back(points);
        words_.push_back(FW_NORMAL);
        words_.push_back(DEFAULT_CHARSET << 8);  // italic 0, then the character set
        Put(font);
    }
}

void DialogTemplate::Add(WORD classOrdinal, DWORD id, std::wstring_view text, DWORD style, short x,
                         short y, short width, short height, DWORD exStyle) {
    Item(id, style, x, y, width, height, exStyle);
    // 0xFFFF says that an ordinal follows in place of a class name.
    words_.push_back(0xFFFF);
    words_.push_back(classOrdinal);
    Finish(text);
}

void DialogTemplate::Add(std::wstring_view className, DWORD id, std::wstring_view text, DWORD style,
                         short x, short y, short width, short height, DWORD exStyle) {
    Item(id, style, x, y, width, height, exStyle);
    Put(className);
    Finish(text);
}

void DialogTemplate::Put(std::uint32_t value) {
    // The low word goes first, as a little-endian DWORD lies in memory: 0x50010080 becomes 0x0080,
    // 0x5001.
    words_.push_back(static_cast<WORD>(value & 0xFFFF));
    words_.push_back(static_cast<WORD>(value >> 16));
}

void DialogTemplate::Put(std::wstring_view text) {
    words_.insert(words_.end(), text.begin(), text.end());
    // The view need not end in a zero, so one is added; an empty text is that zero alone.
    words_.push_back(0);
}

void DialogTemplate::AlignToDword() {
    // An odd count ends in the middle of a DWORD: 33 words are padded to 34.
    if (words_.size() % 2 != 0) {
        words_.push_back(0);
    }
}

void DialogTemplate::Item(DWORD id, DWORD style, short x, short y, short width, short height,
                          DWORD exStyle) {
    AlignToDword();
    Put(0);  // helpID
    Put(exStyle);
    Put(style | WS_CHILD | WS_VISIBLE);
    for (const short value : {x, y, width, height}) {
        words_.push_back(static_cast<WORD>(value));
    }
    Put(id);
    // The count sits in the fixed part of the header, so its index does not depend on the title or
    // font.
    ++words_[kItemCountWord];
}

void DialogTemplate::Finish(std::wstring_view text) {
    Put(text);
    words_.push_back(0);  // no creation data
}

}  // namespace screen::win32
