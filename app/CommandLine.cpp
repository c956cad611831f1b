/*
 * Turns the arguments and the XSCREENSAVER_WINDOW value into one CommandLine in a single pass from
 * left to right. Each argument is brought to a single-dash name plus an optional attached value,
 * then matched against the known options; numbers go through WholeNumber and a range check. The
 * first bad argument ends the parse with a sentence in error and no result, so a partly filled
 * CommandLine never reaches the caller. The environment's window is looked at only after the loop.
 */
#include "app/CommandLine.h"

#include "app/WholeNumber.h"
#include "screen/Reports.h"

namespace app {

namespace {

// Parsed as unsigned and narrowed only after the check: 256 is refused here, where a plain cast
// would turn it into 0.
std::optional<std::uint8_t> SettingValue(std::string_view text) {
    const std::optional<unsigned> value = WholeNumber<unsigned>(text);
    if (!value || *value > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*value);
}

// Hex with 0x or 0X, or decimal, as the daemon writes it; an X id fits 29 bits.
std::optional<unsigned long> WindowIdValue(std::string_view text) {
    int base = 10;
    // A bare "0x" has no digits after the prefix, so it stays in base 10 and is refused at the x.
    // "0x1F" loses its prefix and is read as 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const std::optional<unsigned long> value = WholeNumber<unsigned long>(text, base);
    // Zero is X's None, so it can't name a window.
    if (!value || *value == 0 || *value > 0x1FFFFFFFUL) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& arguments,
                                            const char* screenSaverWindow, std::string& error) {
    CommandLine line;
    std::optional<unsigned long> explicitId;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view option = arguments[i];
        // Kept apart from an empty value: "-rows=" has an attached empty text, which is refused as
        // a setting, while "-rows" looks to the next argument.
        std::optional<std::string_view> attached;
        // The daemon's own programs take single-dash options; both forms are accepted.
        if (option.starts_with("--")) {
            option.remove_prefix(1);
        }
        if (const auto equals = option.find('='); equals != std::string_view::npos) {
            attached = option.substr(equals + 1);
            option = option.substr(0, equals);
        }
        // Appended rather than "-" + string, which GCC 12 misreads as an overlapping copy at -O2.
        std::string shown = "-";
        shown += option;
        // Call at most once per option: without an attached value it moves i forward, so that the
        // loop doesn't read the value as an option. The next argument is taken whatever it looks
        // like; in "-rows -root" the text "-root" becomes the value and is refused as a number.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (attached) {
                return attached;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            error = reports::MissingValue(shown);
            return std::nullopt;
        };
        // Points at the field of line to fill, so the four byte settings share one path for
        // reading and errors. A repeated option overwrites the earlier value.
        std::optional<std::uint8_t>* setting = nullptr;
        if (option == "-fade-max") {
            setting = &line.fadeMax;
        } else if (option == "-fade-min") {
            setting = &line.fadeMin;
        } else if (option == "-columns") {
            setting = &line.columns;
        } else if (option == "-rows") {
            setting = &line.rows;
        }
        if (setting != nullptr) {
            const auto text = value();
            if (!text) {
                return std::nullopt;
            }
            *setting = SettingValue(*text);
            if (!*setting) {
                error = reports::NotASetting(shown, *text);
                return std::nullopt;
            }
        } else if (option == "-window-id") {
            const auto text = value();
            if (!text) {
                return std::nullopt;
            }
            explicitId = WindowIdValue(*text);
            if (!explicitId) {
                error = reports::NotAWindowId(shown, *text);
                return std::nullopt;
            }
        } else if (option == "-root" && !attached) {
            line.root = true;
        } else if (option == "-help" && !attached) {
            line.help = true;
        } else if (option == "-version" && !attached) {
            line.version = true;
        } else {
            // Flags given a value, such as "-root=1", end up here too.
            error = reports::UnknownOption(arguments[i]);
            return std::nullopt;
        }
    }
    // An explicit id wins, and the variable is then not even parsed, so a malformed one does no
    // harm.
    if (explicitId) {
        line.windowId = explicitId;
    } else if (screenSaverWindow != nullptr && *screenSaverWindow != '\0') {
        line.windowId = WindowIdValue(screenSaverWindow);
        if (!line.windowId) {
            error = reports::NotAWindowId("XSCREENSAVER_WINDOW", screenSaverWindow);
            return std::nullopt;
        }
    }
    return line;
}

}  // namespace app
