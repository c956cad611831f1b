/*
 * Runs a modal dialog in which the user edits numeric settings and saves them through a
 * SettingsEditor. The template is built in memory, and a DialogState on the caller's stack,
 * reached through the dialog's user data, serves the window procedure until the dialog closes.
 * Initialise fills the controls from the editor; OK parses the fields, marks the refused ones and
 * closes the dialog only after a save that reports no error. A label, its field and its up-down
 * have ids offset by the same field index, which also selects the setting, its value and its mark.
 */
#include "screen/win32/SettingsDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "screen/Reports.h"
#include "screen/win32/DialogTemplate.h"
#include "screen/win32/SettingsDialogItems.h"
#include "screen/win32/SystemError.h"
#include "screen/win32/WideText.h"

namespace screen::win32 {

namespace {

constexpr std::size_t kFields = app::kEditedSettings.size();
// Where each label's access key stands: "Glyph &columns", "Glyph &rows", "&Fastest", "&Slowest".
constexpr std::array<std::size_t, kFields> kAccessKeys = {6, 6, 0, 0};
// The background of a field whose value OK refused.
constexpr COLORREF kMarkedField = RGB(255, 210, 210);

// Owns one GDI brush, null when the system could not create it; a copy would delete it twice.
class Brush {
public:
    explicit Brush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
    ~Brush() {
        if (brush_ != nullptr) {
            DeleteObject(brush_);
        }
    }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    HBRUSH get() const { return brush_; }

private:
    HBRUSH brush_;
};

// Must outlive the dialog, whose procedure keeps a bare pointer to it and hands out its brush for
// painting.
struct DialogState {
    DialogState(app::SettingsEditor& editor, HWND owner) : editor(editor), owner(owner) {}

    app::SettingsEditor& editor;
    HWND owner;
    std::array<bool, kFields> marked{};
    Brush markedBrush{kMarkedField};
    // An error that the dialog procedure must not let pass into Windows' code; thrown again once
    // the dialog has closed.
    std::exception_ptr failure;
};

std::wstring Label(std::size_t field) {
    const app::EditedSetting& setting = app::kEditedSettings[field];
    std::wstring label = Widen(setting.label);
    label.insert(kAccessKeys[field], L"&");
    return label + L" (" + std::to_wstring(setting.lowest) + L"-" +
           std::to_wstring(setting.highest) + L"):";
}

// In dialog units of the system's dialog font, which Windows scales with the monitor's DPI.
DialogTemplate Layout() {
    constexpr short kWidth = TAVREL_SETTINGS_WIDTH;
    constexpr short kMargin = 8;
    constexpr short kRowPitch = 20;
    constexpr short kFieldLeft = 170;
    constexpr short kFieldWidth = 44;
    DialogTemplate layout(
        TAVREL_SETTINGS_TITLE,
        DS_SHELLFONT | DS_MODALFRAME | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        kWidth, TAVREL_SETTINGS_HEIGHT, L"MS Shell Dlg", 8);
    for (std::size_t field = 0; field < kFields; ++field) {
        const auto id = static_cast<DWORD>(field);
        // Rows lie 20 units apart below the margin: field 2 starts at 8 + 20 * 2 = 48.
        const auto top = static_cast<short>(kMargin + kRowPitch * static_cast<short>(field));
        // The label comes directly before its field, because a static control's access key moves
        // the focus to the next control that takes it.
        layout.Add(DialogTemplate::kStatic, TAVREL_SETTINGS_LABEL_FIRST + id, Label(field), SS_LEFT,
                   kMargin, static_cast<short>(top + 3), kFieldLeft - kMargin - 4, 10);
        layout.Add(DialogTemplate::kEdit, TAVREL_SETTINGS_FIELD_FIRST + id, L"",
                   ES_NUMBER | ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP, kFieldLeft, top, kFieldWidth,
                   14, WS_EX_CLIENTEDGE);
        // Follows its field, which it takes as its buddy and sits at the right edge of.
        layout.Add(
            UPDOWN_CLASSW, TAVREL_SETTINGS_UPDOWN_FIRST + id, L"",
            UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
            0, 0, 0);
    }
    // The file's controls follow the last row: with four fields they start at 8 + 20 * 4 + 4 = 92,
    // and the path and the message are placed from there.
    constexpr short kFileTop = kMargin + kRowPitch * kFields + 4;
    layout.Add(DialogTemplate::kStatic, TAVREL_SETTINGS_FILE_LABEL, L"", SS_LEFT | SS_NOPREFIX,
               kMargin, kFileTop, kWidth - 2 * kMargin, 10);
    layout.Add(DialogTemplate::kEdit, TAVREL_SETTINGS_FILE_PATH, L"",
               ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, kMargin, kFileTop + 12,
               kWidth - 2 * kMargin, 14, WS_EX_CLIENTEDGE);
    layout.Add(DialogTemplate::kStatic, TAVREL_SETTINGS_MESSAGE, L"", SS_LEFT | SS_NOPREFIX,
               kMargin, kFileTop + 32, kWidth - 2 * kMargin, 34);
    constexpr short kButtonTop = TAVREL_SETTINGS_HEIGHT - kMargin - 14;
    layout.Add(DialogTemplate::kButton, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP,
               kWidth - kMargin - 2 * 50 - 4, kButtonTop, 50, 14);
    layout.Add(DialogTemplate::kButton, IDCANCEL, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP,
               kWidth - kMargin - 50, kButtonTop, 50, 14);
    return layout;
}

// Over the owner, or over the primary monitor's work area, and wholly on that monitor.
void Centre(HWND dialog, HWND owner) {
    const HMONITOR monitor = owner != nullptr ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                                              : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT own{};
    if (!GetMonitorInfoW(monitor, &info) || !GetWindowRect(dialog, &own)) {
        return;
    }
    RECT over = info.rcWork;
    if (owner != nullptr) {
        GetWindowRect(owner, &over);
    }
    const LONG width = own.right - own.left;
    const LONG height = own.bottom - own.top;
    LONG left = over.left + (over.right - over.left - width) / 2;
    LONG top = over.top + (over.bottom - over.top - height) / 2;
    // The lower limit is applied last, so a dialog larger than the work area keeps its top left
    // corner in view. On a work area from 0 to 1920, a dialog 400 wide that centring puts at 1700
    // moves to 1520.
    left = std::max(info.rcWork.left, std::min(left, info.rcWork.right - width));
    top = std::max(info.rcWork.top, std::min(top, info.rcWork.bottom - height));
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The number field that the control is, or nothing for any other control.
std::optional<std::size_t> FieldOf(int id) {
    const int field = id - TAVREL_SETTINGS_FIELD_FIRST;
    if (field < 0 || field >= static_cast<int>(kFields)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(field);
}

std::u16string FieldText(HWND dialog, int id) {
    const HWND field = GetDlgItem(dialog, id);
    // Leaves room for the terminator that GetWindowTextW writes; the resize then cuts the string
    // to the characters copied, which drops it. An empty field gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
    return {text.begin(), text.end()};
}

void Say(HWND dialog, std::string_view sentence) {
    SetDlgItemTextW(dialog, TAVREL_SETTINGS_MESSAGE, Widen(sentence).c_str());
}

void Mark(HWND dialog, DialogState& state, std::size_t field, bool marked) {
    if (state.marked[field] != marked) {
        state.marked[field] = marked;
        InvalidateRect(GetDlgItem(dialog, TAVREL_SETTINGS_FIELD_FIRST + static_cast<int>(field)),
                       nullptr, TRUE);
    }
}

void Initialise(HWND dialog, DialogState& state) {
    for (std::size_t field = 0; field < kFields; ++field) {
        const app::EditedSetting& setting = app::kEditedSettings[field];
        const int offset = static_cast<int>(field);
        // Limits what the user can type to three characters; text set by the program is not held
        // to it.
        SendDlgItemMessageW(dialog, TAVREL_SETTINGS_FIELD_FIRST + offset, EM_SETLIMITTEXT, 3, 0);
        SendDlgItemMessageW(dialog, TAVREL_SETTINGS_UPDOWN_FIRST + offset, UDM_SETRANGE32,
                            setting.lowest, setting.highest);
        // The position must be set before the text below: with UDS_SETBUDDYINT the up-down writes
        // its own, range-bound number into the field.
        SendDlgItemMessageW(dialog, TAVREL_SETTINGS_UPDOWN_FIRST + offset, UDM_SETPOS32, 0,
                            state.editor.Values()[field]);
        // The value itself, also one that the up-down's range would have moved into it: the
        // field shows what the program reads.
        SetDlgItemInt(dialog, TAVREL_SETTINGS_FIELD_FIRST + offset, state.editor.Values()[field],
                      FALSE);
    }
    SetDlgItemTextW(dialog, TAVREL_SETTINGS_FILE_LABEL,
                    state.editor.FileExists() ? L"OK saves the settings in this file:"
                                              : L"OK saves the settings in a new file:");
    const std::u16string& path = state.editor.Path();
    SetDlgItemTextW(dialog, TAVREL_SETTINGS_FILE_PATH, WideOf(path).c_str());
    Centre(dialog, state.owner);
}

// Checks every field before anything is saved, so one press of OK marks all the refused fields,
// while the report and the focus go to the first of them. A refusal or a failed save leaves the
// dialog open with the user's text.
void Confirm(HWND dialog, DialogState& state) {
    app::EffectValues values{};
    std::optional<std::size_t> refused;
    for (std::size_t field = 0; field < kFields; ++field) {
        const std::optional<std::uint8_t> value = app::ParseSetting(
            app::kEditedSettings[field],
            FieldText(dialog, TAVREL_SETTINGS_FIELD_FIRST + static_cast<int>(field)));
        Mark(dialog, state, field, !value);
        if (value) {
            values[field] = *value;
        } else if (!refused) {
            refused = field;
        }
    }
    if (refused) {
        Say(dialog, app::OutOfRangeReport(app::kEditedSettings[*refused]));
        const HWND field =
            GetDlgItem(dialog, TAVREL_SETTINGS_FIELD_FIRST + static_cast<int>(*refused));
        // Sent to the dialog instead of calling SetFocus, so that the dialog manager keeps the
        // default button right; the selection below lets the next digit replace the refused value.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
        SendMessageW(field, EM_SETSEL, 0, -1);
        return;
    }
    if (const std::optional<std::string> report = state.editor.Save(values)) {
        Say(dialog, *report);
        return;
    }
    EndDialog(dialog, IDOK);
}

// Some messages come before WM_INITDIALOG; they find no state yet and get the default handling.
// FALSE leaves a message to the dialog manager.
INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before the read below, so that WM_INITDIALOG itself already finds the state.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    }
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (state == nullptr) {
        return FALSE;
    }
    try {
        switch (message) {
            case WM_INITDIALOG:
                Initialise(dialog, *state);
                return TRUE;  // the focus goes to the first field
            case WM_COMMAND: {
                const int id = LOWORD(wParam);
                if (id == IDOK) {
                    Confirm(dialog, *state);
                    return TRUE;
                }
                if (id == IDCANCEL) {
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                }
                const std::optional<std::size_t> field = FieldOf(id);
                // An edit clears the field's mark at once, without checking the new value; the
                // message text stays until OK is pressed again.
                if (HIWORD(wParam) == EN_CHANGE && field) {
                    Mark(dialog, *state, *field, false);
                }
                return FALSE;
            }
            case WM_CTLCOLOREDIT: {
                const std::optional<std::size_t> field =
                    FieldOf(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
                // The background colour covers the area behind the characters and the brush fills
                // the rest, so both have to match. The state keeps the brush, since Windows does
                // not delete it.
                if (field && state->marked[*field]) {
                    SetBkColor(reinterpret_cast<HDC>(wParam), kMarkedField);
                    return reinterpret_cast<INT_PTR>(state->markedBrush.get());
                }
                return FALSE;
            }
            default:
                return FALSE;
        }
    } catch (...) {
        // Closing as if cancelled ends the modal loop; the caller looks at failure first, so this
        // is not taken for the user's Cancel.
        state->failure = std::current_exception();
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
}

}  // namespace

SettingsDialogEnd ShowSettingsDialog(app::SettingsEditor& editor, HWND owner) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    // Registers the up-down class; creating the dialog fails when its template names an
    // unregistered class.
    controls.dwICC = ICC_UPDOWN_CLASS;
    InitCommonControlsEx(&controls);

    // A modal dialog disables its owner, so the owner must be the top-level window, not a child in
    // it. Without a live window the dialog has no owner and is centred on the primary monitor.
    if (owner != nullptr && IsWindow(owner)) {
        owner = GetAncestor(owner, GA_ROOT);
    } else {
        owner = nullptr;
    }
    DialogState state(editor, owner);
    const DialogTemplate layout = Layout();
    // Cleared so that a failure which sets no error code does not report one left by an earlier
    // call.
    SetLastError(ERROR_SUCCESS);
    const INT_PTR end = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.get(), owner,
                                                Procedure, reinterpret_cast<LPARAM>(&state));
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
    // The procedure closes the dialog with these two results only, so another value means that
    // Windows could not run it.
    if (end != IDOK && end != IDCANCEL) {
        throw std::runtime_error(reports::SettingsDialogFailed(SystemMessage(GetLastError())));
    }
    return end == IDOK ? SettingsDialogEnd::kSaved : SettingsDialogEnd::kCancelled;
}

}  // namespace screen::win32
