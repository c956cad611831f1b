/* Drives the settings dialog of one run of tavrel.scr as a user would. Usage:
 *   settings_driver REPORT SECONDS PROGRAM STEP...
 * Waits at most SECONDS for the dialog (FindWindowW: class #32770, its title) of a process whose
 * program path holds PROGRAM (letter case aside), writes "dialog HWND" to the file REPORT (or
 * "no dialog" and ends with 3), then takes the steps in order:
 *   set N TEXT   puts TEXT into number field N (0 to 3), as typing would
 *   ok           clicks OK (BM_CLICK)
 *   cancel       clicks Cancel
 *   escape       presses Esc in the control that has the focus
 *   close        clicks the close box (the system command that it sends)
 *   read         writes "field N TEXT" for each field, "label N TEXT", "file-label TEXT",
 *                "file TEXT", "message TEXT", "focus N" (the field with the keyboard focus, -1
 *                for none), "owner HWND" (0 for none) and "owner-rect L T R B" (the owner's,
 *                when there is one), "rect L T R B" (the dialog's), "work L T R B" (the
 *                primary monitor's work area),
 *                "updown N LOW HIGH BUDDY" (its range, and whether field N is its buddy),
 *                "digits-only N D" (1 when field N takes only digits),
 *                "field-rect N L T R B" (on the screen), "client W H" (the dialog's client
 *                area), and "shell-font W H" and "system-font W H": the client area that a
 *                dialog of the same size in dialog units gets in this process with the
 *                system's dialog font, and with the old system font
 *   gone S       waits at most S seconds for the dialog to close; writes "gone" or "open"
 * A message that the dialog does not answer within 5 s ends the driver with 4. Ends with 0. */
#include <wchar.h>
#include <windows.h>
/* After windows.h, whose types it uses. */
#include <commctrl.h>

#include "Lines.h"
#include "screen/win32/SettingsDialogItems.h"

enum { kAnswerWithin = 5000 };

static HWND FindDialog(const wchar_t* program, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = NULL;
        while ((window = FindWindowExW(NULL, window, L"#32770", TAVREL_SETTINGS_TITLE)) != NULL) {
            wchar_t image[MAX_PATH * 2];
            ImageOfWindow(window, image, MAX_PATH * 2);
            if (IsWindowVisible(window) && ContainsCaseless(image, program)) {
                return window;
            }
        }
        if (GetTickCount() - start > milliseconds) {
            return NULL;
        }
        Sleep(20);
    }
}

/* Sends and waits for the answer, at most kAnswerWithin; ends the driver when none comes. */
static LRESULT Ask(HANDLE report, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    SetLastError(ERROR_SUCCESS);
    /* Wine says 0 without an error for some messages that were answered. */
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerWithin,
                             &answer) &&
        GetLastError() != ERROR_SUCCESS) {
        WriteLine(report, L"no answer to message 0x%x", message);
        ExitProcess(4);
    }
    return (LRESULT)answer;
}

static void ReadText(HANDLE report, HWND dialog, int id, const wchar_t* name) {
    wchar_t text[2048] = L"";
    Ask(report, GetDlgItem(dialog, id), WM_GETTEXT, sizeof text / sizeof text[0], (LPARAM)text);
    WriteLine(report, L"%ls %ls", name, text);
}

/* What the window's thread has in its focus and capture. */
static BOOL ThreadOf(HWND window, GUITHREADINFO* thread) {
    ZeroMemory(thread, sizeof *thread);
    thread->cbSize = sizeof *thread;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), thread);
}

/* A dialog of the settings dialog's size, in the font given, or in the old system font for
 * NULL; its client area, in pixels. */
static SIZE ReferenceClient(const wchar_t* face) {
    /* A template starts on a 32-bit boundary. */
    DWORD words[32];
    ZeroMemory(words, sizeof words);
    DLGTEMPLATE* header = (DLGTEMPLATE*)words;
    header->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | (face != NULL ? DS_SHELLFONT : 0);
    header->cx = TAVREL_SETTINGS_WIDTH;
    header->cy = TAVREL_SETTINGS_HEIGHT;
    /* No menu, the dialog class and no title, then the font's size and face. */
    WORD* next = (WORD*)(header + 1) + 3;
    if (face != NULL) {
        *next++ = 8;
        wcscpy((wchar_t*)next, face);
    }
    SIZE size = {0, 0};
    const HWND dialog = CreateDialogIndirectW(GetModuleHandleW(NULL), header, NULL, NULL);
    if (dialog != NULL) {
        RECT client;
        GetClientRect(dialog, &client);
        size.cx = client.right;
        size.cy = client.bottom;
        DestroyWindow(dialog);
    }
    return size;
}

static void Read(HANDLE report, HWND dialog) {
    wchar_t name[16];
    for (int field = 0; field < 4; ++field) {
        swprintf(name, 16, L"field %d", field);
        ReadText(report, dialog, TAVREL_SETTINGS_FIELD_FIRST + field, name);
        swprintf(name, 16, L"label %d", field);
        ReadText(report, dialog, TAVREL_SETTINGS_LABEL_FIRST + field, name);
        const HWND updown = GetDlgItem(dialog, TAVREL_SETTINGS_UPDOWN_FIRST + field);
        /* The 16-bit form: the 32-bit one answers through pointers, which reach no other
         * process. */
        const LRESULT range = Ask(report, updown, UDM_GETRANGE, 0, 0);
        const int low = (short)HIWORD(range);
        const int high = (short)LOWORD(range);
        const HWND buddy = (HWND)Ask(report, updown, UDM_GETBUDDY, 0, 0);
        const HWND edit = GetDlgItem(dialog, TAVREL_SETTINGS_FIELD_FIRST + field);
        WriteLine(report, L"digits-only %d %d", field,
                  (GetWindowLongW(edit, GWL_STYLE) & ES_NUMBER) != 0 ? 1 : 0);
        WriteLine(report, L"updown %d %d %d %d", field, low, high, buddy == edit ? 1 : 0);
    }
    ReadText(report, dialog, TAVREL_SETTINGS_FILE_LABEL, L"file-label");
    ReadText(report, dialog, TAVREL_SETTINGS_FILE_PATH, L"file");
    ReadText(report, dialog, TAVREL_SETTINGS_MESSAGE, L"message");

    GUITHREADINFO thread;
    int focus = -1;
    if (ThreadOf(dialog, &thread)) {
        for (int field = 0; field < 4; ++field) {
            if (thread.hwndFocus == GetDlgItem(dialog, TAVREL_SETTINGS_FIELD_FIRST + field)) {
                focus = field;
            }
        }
    }
    WriteLine(report, L"focus %d", focus);
    const HWND owner = GetWindow(dialog, GW_OWNER);
    WriteLine(report, L"owner %llu", (unsigned long long)(UINT_PTR)owner);
    RECT rect;
    if (owner != NULL && GetWindowRect(owner, &rect)) {
        WriteLine(report, L"owner-rect %ld %ld %ld %ld", rect.left, rect.top, rect.right,
                  rect.bottom);
    }
    GetWindowRect(dialog, &rect);
    WriteLine(report, L"rect %ld %ld %ld %ld", rect.left, rect.top, rect.right, rect.bottom);
    MONITORINFO monitor;
    ZeroMemory(&monitor, sizeof monitor);
    monitor.cbSize = sizeof monitor;
    const POINT origin = {0, 0};
    GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor);
    WriteLine(report, L"work %ld %ld %ld %ld", monitor.rcWork.left, monitor.rcWork.top,
              monitor.rcWork.right, monitor.rcWork.bottom);
    for (int field = 0; field < 4; ++field) {
        GetWindowRect(GetDlgItem(dialog, TAVREL_SETTINGS_FIELD_FIRST + field), &rect);
        WriteLine(report, L"field-rect %d %ld %ld %ld %ld", field, rect.left, rect.top, rect.right,
                  rect.bottom);
    }
    GetClientRect(dialog, &rect);
    WriteLine(report, L"client %ld %ld", rect.right, rect.bottom);
    const SIZE shell = ReferenceClient(L"MS Shell Dlg");
    const SIZE system = ReferenceClient(NULL);
    WriteLine(report, L"shell-font %ld %ld", shell.cx, shell.cy);
    WriteLine(report, L"system-font %ld %ld", system.cx, system.cy);
}

static void Click(HANDLE report, HWND dialog, int id) {
    Ask(report, GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

static void PressEscape(HANDLE report, HWND dialog) {
    GUITHREADINFO thread;
    HWND target = dialog;
    if (ThreadOf(dialog, &thread) && thread.hwndFocus != NULL) {
        target = thread.hwndFocus;
    }
    /* Through the dialog's own queue, where its message loop sees the key as it sees a typed
     * one. */
    PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    WriteLine(report, L"escape to %llu", (unsigned long long)(UINT_PTR)target);
}

static void WaitGone(HANDLE report, HWND dialog, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (IsWindow(dialog) && GetTickCount() - start <= milliseconds) {
        Sleep(20);
    }
    WriteLine(report, IsWindow(dialog) ? L"open" : L"gone");
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        return 2;
    }
    HANDLE report = OpenLines(argv[1]);
    if (report == INVALID_HANDLE_VALUE) {
        return 2;
    }
    const HWND dialog = FindDialog(argv[3], (DWORD)wcstoul(argv[2], NULL, 10) * 1000);
    if (dialog == NULL) {
        WriteLine(report, L"no dialog");
        return 3;
    }
    WriteLine(report, L"dialog %llu", (unsigned long long)(UINT_PTR)dialog);
    for (int i = 4; i < argc; ++i) {
        if (wcscmp(argv[i], L"set") == 0 && i + 2 < argc) {
            const int field = (int)wcstol(argv[i + 1], NULL, 10);
            Ask(report, GetDlgItem(dialog, TAVREL_SETTINGS_FIELD_FIRST + field), WM_SETTEXT, 0,
                (LPARAM)argv[i + 2]);
            i += 2;
        } else if (wcscmp(argv[i], L"ok") == 0) {
            Click(report, dialog, IDOK);
        } else if (wcscmp(argv[i], L"cancel") == 0) {
            Click(report, dialog, IDCANCEL);
        } else if (wcscmp(argv[i], L"close") == 0) {
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wcscmp(argv[i], L"escape") == 0) {
            PressEscape(report, dialog);
        } else if (wcscmp(argv[i], L"read") == 0) {
            Read(report, dialog);
        } else if (wcscmp(argv[i], L"gone") == 0 && i + 1 < argc) {
            WaitGone(report, dialog, (DWORD)wcstoul(argv[++i], NULL, 10) * 1000);
        } else {
            WriteLine(report, L"unknown step %ls", argv[i]);
            return 2;
        }
    }
    WriteLine(report, L"done");
    return 0;
}
