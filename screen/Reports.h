// Every sentence that Tavrel can show a user: the report of an error that ends the program and
// the usage messages. Each says what is wrong and, where there is something to do, what.
#pragma once

#include <string>
#include <string_view>

namespace reports {

inline std::string NoDisplay(std::string_view why) {
    return "No display: " + std::string(why) +
           " Tavrel draws on an X server; start it from a desktop session or set DISPLAY.";
}
inline std::string NoDisplay() {
    return NoDisplay("no X server answers at the address that DISPLAY gives.");
}
inline std::string NoDisplayUnset() {
    return NoDisplay("DISPLAY is not set.");
}
inline std::string WrongDepth(int bits) {
    return "The display runs at " + std::to_string(bits) + " bits a pixel; Tavrel needs 24 or 32.";
}
inline std::string WindowGone() {
    return "The window that Tavrel was given to draw into does not exist.";
}
inline std::string WindowHasNoArea(int width, int height) {
    return "The window to draw into measures " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels, which leaves no room for the rain.";
}
inline std::string NoWindow(std::string_view why) {
    return "The X server refused Tavrel a window of the screen's size (" + std::string(why) + ").";
}
inline std::string NoDisplayMode(int width, int height, int bits) {
    return "The display cannot show " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels at " + std::to_string(bits) + " bits a pixel, the size of its own desktop.";
}
inline std::string OutOfMemory() {
    return "There is not enough memory for a frame of the rain.";
}
inline std::string SymbolFontMissing() {
    return "The symbol font is missing: install fonts-urw-base35.";
}
inline std::string FontUnreadable(std::string_view file) {
    return "The symbol font file " + std::string(file) +
           " cannot be read: reinstall fonts-urw-base35.";
}
inline std::string FontsNotConfigured() {
    return "Fontconfig has no configuration, so no font can be found: reinstall fontconfig.";
}
inline std::string VideoFailed(std::string_view why) {
    return "The display could not be started (" + std::string(why) + ").";
}
inline std::string Failed(std::string_view what, std::string_view why) {
    return "The display failed while " + std::string(what) + " (" + std::string(why) + ").";
}

// The rain's own errors.
inline std::string ZeroColumnsOrRows() {
    return "Division by zero: the settings ask for 0 glyph columns or 0 glyph rows; give both "
           "at least 1.";
}
inline std::string PixelPositionOverflow() {
    return "Overflow: a glyph's pixel position passed 32767; ask for fewer columns or more "
           "rows (or the reverse), so that the cells are smaller.";
}
inline std::string PitchOverflow() {
    return "Overflow: the glyph cell pitch passed 32767 pixels.";
}
inline std::string GlyphCodeOutOfRange() {
    return "Invalid argument: a glyph code lies outside 0 to 255.";
}
inline std::string SettingNotANumber(std::string_view key) {
    return "Type mismatch: the setting \"" + std::string(key) +
           "\" in Tavrel_Setting.ini is not a whole number from 0 to 255.";
}
inline std::string ScreenMeasureOverflow() {
    return "Overflow: a screen measure does not fit 32 bits.";
}
inline std::string ZeroTwipsPerPixel() {
    return "Division by zero: the screen reports 0 twips per pixel.";
}

// The command line.
inline std::string UsageError(std::string_view what) {
    return "tavrel: " + std::string(what) + " (tavrel --help lists the options).";
}
inline std::string UnknownOption(std::string_view option) {
    return UsageError("unknown option " + std::string(option));
}
inline std::string MissingValue(std::string_view option) {
    return UsageError(std::string(option) + " needs a value");
}
inline std::string NotASetting(std::string_view option, std::string_view value) {
    return UsageError(std::string(option) + " takes a whole number from 0 to 255, not \"" +
                      std::string(value) + "\"");
}
inline std::string NotAWindowId(std::string_view where, std::string_view value) {
    return UsageError(std::string(where) + " takes a window id in hex (0x...) or decimal, not \"" +
                      std::string(value) + "\"");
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
           "\n"
           "The options override Tavrel_Setting.ini, read from the program's folder, then\n"
           "$XDG_CONFIG_HOME/tavrel/ (~/.config/tavrel/), then $XDG_CONFIG_DIRS/tavrel/\n"
           "(/etc/xdg/tavrel/). Exit status: 0 when ended by a key, a close, a signal or the\n"
           "daemon; 1 after an error report; 2 after a usage error.\n";
}

}  // namespace reports
