// The settings dialog's window title and the identifiers of its controls, which its tests use
// to find it and drive it as a user would. Plain C, so that a test program in C can read it.
#pragma once

#define TAVREL_SETTINGS_TITLE L"Tavrel Settings"
// Its size in dialog units, which the system's dialog font ("MS Shell Dlg", 8 points) and the
// monitor's DPI turn into pixels.
#define TAVREL_SETTINGS_WIDTH 250
#define TAVREL_SETTINGS_HEIGHT 180

// The four number fields in the order the dialog shows them (columns, rows, fastest fade,
// slowest fade); each has an up-down control and a label of its own, at the same offsets.
#define TAVREL_SETTINGS_FIELD_FIRST 1001
#define TAVREL_SETTINGS_UPDOWN_FIRST 1011
#define TAVREL_SETTINGS_LABEL_FIRST 1021
// The sentence that says why OK did not close the dialog; empty until then.
#define TAVREL_SETTINGS_MESSAGE 1030
// The line that says which file OK writes, and the file's path in a field of its own.
#define TAVREL_SETTINGS_FILE_LABEL 1031
#define TAVREL_SETTINGS_FILE_PATH 1032
