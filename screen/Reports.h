// Every sentence that Tavrel can show a user: the report of an error that ends the program and
// the usage messages. Each report is one sentence that says what is wrong and, where there is
// something to do, what; none names a function, and each ends with a full stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace reports {

// A platform's own message as a clause inside a sentence: without its final full stop, and
// never empty.
inline std::string Detail(std::string_view text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text.empty() ? std::string("no reason given") : std::string(text);
}

// The display.
inline std::string NoDisplayAt(const char* displayVariable) {
    if (displayVariable == nullptr || *displayVariable == '\0') {
        return "No display: neither WAYLAND_DISPLAY nor DISPLAY is set, so there is no Wayland "
               "compositor or X server to draw on; start Tavrel from a desktop session or set one "
               "of them.";
    }
    return "No display: no X server answers at \"" + std::string(displayVariable) +
           "\", the address in DISPLAY; start Tavrel from a desktop session or set DISPLAY to a "
           "running X server.";
}
// A server that answers at DISPLAY but does not let Tavrel in: the cookie or the host list.
inline std::string DisplayRefusedAt(const char* displayVariable) {
    return "No display: the X server at \"" + std::string(displayVariable) +
           "\", the address in DISPLAY, refused Tavrel the connection; check that the file that "
           "XAUTHORITY names (~/.Xauthority when it is unset) holds this server's cookie, or let "
           "Tavrel in with xhost.";
}
inline std::string NoWaylandCompositor() {
    return "No display: no Wayland compositor answers at the address that WAYLAND_DISPLAY names.";
}
// Neither display answers: the compositor that was asked first, nor the X server after it.
inline std::string NoDisplayAtAll(const char* displayVariable) {
    const bool x = displayVariable != nullptr && *displayVariable != '\0';
    return std::string("No display: no Wayland compositor answers, and ") +
           (x ? "no X server answers at \"" + std::string(displayVariable) +
                    "\", the address in DISPLAY"
              : "DISPLAY names no X server") +
           "; start Tavrel from a desktop session.";
}
inline std::string WaylandCompositorLost() {
    return "The connection to the Wayland compositor was lost, so the rain has ended.";
}
inline std::string NoShell() {
    return "The Wayland compositor offers neither the layer shell nor the XDG shell, one of which "
           "Tavrel needs to cover the screen; run it on another compositor or on X11.";
}
inline std::string ServerLost() {
    return "The connection to the X server was lost, so the rain has ended.";
}
inline std::string WrongDepth(int bits) {
    return "The display runs at " + std::to_string(bits) + " bits a pixel; Tavrel needs 24 or 32.";
}
inline std::string ColoursThroughATable() {
    return "The window to draw into shows its colours through a table of its own that does not "
           "give them back as they are, and Tavrel cannot change it.";
}
inline std::string WindowGone() {
    return "The window that Tavrel was given to draw into does not exist.";
}
inline std::string WindowTakesOnlyInput() {
    return "The window that Tavrel was given to draw into is an input-only window, which "
           "cannot be drawn into.";
}
inline std::string WindowHasNoArea(int width, int height) {
    return "The window to draw into measures " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels, which leaves no room for the rain.";
}
inline std::string NoWindow(std::string_view why) {
    return "The X server refused Tavrel a window the size of the screen (" + Detail(why) + ").";
}
inline std::string WindowsRefusedAWindow(std::string_view why) {
    return "Windows refused Tavrel a window the size of the screen (" + Detail(why) + ").";
}
inline std::string NoDisplayMode(int width, int height, int bits) {
    return "The display cannot show " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels at " + std::to_string(bits) + " bits a pixel, the size of its own desktop.";
}
inline std::string OutOfMemory() {
    return "There is not enough memory to show the rain.";
}
inline std::string Failed(std::string_view what, std::string_view why) {
    return "The display failed while " + std::string(what) + " (" + Detail(why) + ").";
}
// A call that the display layer refuses: a fault in Tavrel itself, not in the machine.
inline std::string Misuse(std::string_view what) {
    return "Tavrel asked its display layer for something it does not offer (" + Detail(what) +
           "); please report this fault.";
}

// The symbol font.
inline std::string SymbolFontMissing() {
    return "The symbol font is missing: install fonts-urw-base35.";
}
inline std::string FontUnreadable(std::string_view file) {
    return "The symbol font file " + std::string(file) +
           " cannot be read: reinstall fonts-urw-base35.";
}
inline std::string GlyphsNotDrawn(std::string_view step, int freeTypeError) {
    return "The glyphs of the symbol font cannot be drawn (FreeType error " +
           std::to_string(freeTypeError) + " in " + Detail(step) + "): reinstall fonts-urw-base35.";
}
inline std::string FontEngineFailed(int freeTypeError) {
    return "The font library FreeType could not start (error " + std::to_string(freeTypeError) +
           "): reinstall libfreetype6.";
}
inline std::string FontsNotConfigured() {
    return "Fontconfig has no configuration, so no font can be found: reinstall fontconfig, or "
           "check FONTCONFIG_FILE.";
}

// The symbol font on Windows, which ships it with the system as symbol.ttf.
inline std::string SymbolFontMissingOnWindows() {
    return "The Symbol font is missing: Windows has no font of that name, which comes with "
           "Windows as symbol.ttf in its Fonts folder; put it back there.";
}
inline std::string GlyphsNotDrawnOnWindows(std::string_view why) {
    return "The glyphs of the Symbol font cannot be drawn (" + Detail(why) + ").";
}

// The rain's own errors.
inline std::string ZeroColumnsOrRows() {
    return "The settings ask for 0 glyph columns or 0 glyph rows, which leaves no room for a "
           "glyph; set both (\"Символов по горизонтали\" and \"Символов по вертикали\", or "
           "--columns and --rows) to at least 1.";
}
inline std::string PixelPositionOverflow() {
    return "The glyph grid reaches past pixel 32767, further than Tavrel can draw; ask for fewer "
           "columns or more rows (for a grid that overflows downwards, fewer rows or more "
           "columns).";
}
inline std::string PitchOverflow() {
    return "A glyph cell would measure more than 32767 pixels; ask for more columns and rows.";
}
inline std::string GlyphCodeOutOfRange() {
    return "A glyph code lies outside 0 to 255, which no font position can hold.";
}
inline std::string SettingNotANumber(std::string_view key) {
    return "The setting \"" + std::string(key) +
           "\" in Tavrel_Setting.ini is not a whole number from 0 to 255; correct it or remove "
           "the line.";
}
inline std::string ScreenMeasureOverflow() {
    return "The screen reports a size that does not fit 32 bits, which no display can have.";
}
inline std::string ZeroTwipsPerPixel() {
    return "The screen reports 0 twips per pixel, so its size in pixels cannot be worked out.";
}

// The settings dialog: what it says in its own window, which stays open. label is the setting's
// name as the dialog shows it; file is the settings file's path.
inline std::string SettingOutOfRange(std::string_view label, int lowest, int highest) {
    return "\"" + std::string(label) + "\" takes a whole number from " + std::to_string(lowest) +
           " to " + std::to_string(highest) + ".";
}
// why: one of the clauses below.
inline std::string SettingsNotSaved(std::string_view file, std::string_view why) {
    return "The settings were not saved to " + std::string(file) + ": " + std::string(why) + ".";
}
inline std::string SettingsFileUnreadable() {
    return "the file could not be read, and writing it would lose what it holds";
}
inline std::string SettingsFolderNotMade(std::string_view folder, std::string_view why) {
    return "its folder " + std::string(folder) + " could not be made (" + Detail(why) + ")";
}
inline std::string SettingsFileReadOnly() {
    return "the file is read-only; clear \"Read-only\" in its properties and press OK again";
}
inline std::string SettingsFolderNotWritable(std::string_view why) {
    return "Windows does not let you write in its folder (" + Detail(why) +
           "), so only an administrator can change this file";
}
inline std::string SettingsFileNotWritable(std::string_view why) {
    return "the file could not be written (" + Detail(why) + ")";
}
inline std::string SettingsFileNotEdited(std::string_view why) {
    return "the file holds more than the dialog can edit (" + Detail(why) + ")";
}
inline std::string SettingsDialogFailed(std::string_view why) {
    return "The settings dialog could not be shown (" + Detail(why) + ").";
}

// The command line.
// What the user typed, with each control character (also those of UTF-8's C1 range, which a
// terminal may obey) as "?", so that a report stays one line and moves no cursor.
inline std::string Typed(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            shown += '?';
            i += c1 ? 1 : 0;
        } else {
            shown += text[i];
        }
    }
    return shown;
}
inline std::string UsageNotWritten() {
    return "tavrel: the usage text could not be written to standard output.";
}
inline std::string VersionNotWritten() {
    return "tavrel: the version could not be written to standard output.";
}
// number: the project's version, which the build passes to the program.
inline std::string Version(std::string_view number) {
    return "tavrel " + std::string(number) + "\n";
}
inline std::string UsageError(std::string_view what) {
    return "tavrel: " + std::string(what) + "; tavrel --help lists the options.";
}
inline std::string UnknownOption(std::string_view option) {
    return UsageError("there is no option " + Typed(option));
}
inline std::string MissingValue(std::string_view option) {
    return UsageError(Typed(option) + " needs a value");
}
inline std::string NotASetting(std::string_view option, std::string_view value) {
    return UsageError(Typed(option) + " takes a whole number from 0 to 255, not \"" + Typed(value) +
                      "\"");
}
inline std::string NotAWindowId(std::string_view where, std::string_view value) {
    return UsageError(Typed(where) + " takes a window id in hex (0x...) or decimal, not \"" +
                      Typed(value) + "\"");
}
inline std::string_view Usage() {
    return "Usage: tavrel [option]...\n"
           "Green glyphs of the symbol font rain down the screen until a key is pressed.\n"
           "\n"
           "  --fade-max N     the largest step by which a column's trail fades (0-255)\n"
           "  --fade-min N     the smallest such step (0-255)\n"
           "  --columns N      glyph columns across the screen (0-255)\n"
           "  --rows N         glyph rows down the screen (0-255)\n"
           "  --window-id ID   draw into the X window ID (hex with 0x, or decimal), as a\n"
           "                   screen-saver daemon asks; XSCREENSAVER_WINDOW does the same\n"
           "  --root           draw into the daemon's window, or on the root window\n"
           "  --help           print this and end\n"
           "  --version        print the version and end\n"
           "\n"
           "The options override Tavrel_Setting.ini, read from the program's folder, then\n"
           "$XDG_CONFIG_HOME/tavrel/ (~/.config/tavrel/), then $XDG_CONFIG_DIRS/tavrel/\n"
           "(/etc/xdg/tavrel/). Exit status: 0 when ended by a key, a close, a signal or the\n"
           "daemon; 1 after an error report; 2 after a usage error.\n";
}

// The arguments that Windows starts the screen saver with, each as the user or Windows typed it.
inline std::string UnknownScreenSaverArgument(std::string_view argument) {
    return "Tavrel does not take the argument \"" + Typed(argument) +
           "\"; Windows starts a screen saver with /s to show it, with /p and a window's handle "
           "for its preview, or with /c for its settings.";
}
inline std::string ScreenSaverHandleMissing(std::string_view option) {
    return "The argument " + Typed(option) + " needs the handle of a window after it, as in " +
           Typed(option) + " 1234.";
}
// smallest: the least handle that the argument takes, 1 where a window must be named.
inline std::string NotAScreenSaverHandle(std::string_view option, std::string_view value,
                                         int smallest) {
    return "The argument " + Typed(option) +
           " takes the handle of a window, a decimal number from " + std::to_string(smallest) +
           " to 4294967295, not \"" + Typed(value) + "\".";
}
inline std::string PreviewParentIsNoWindow(std::uint32_t handle) {
    return "The handle " + std::to_string(handle) +
           " given for the preview names no window, so there is nothing to draw into.";
}

}  // namespace reports
