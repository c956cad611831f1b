/*
 * Reads the first argument as an option letter with an optional handle after a colon, and looks
 * the letter up in FormOf, whose two flags steer the rest of the parse. The handle comes from the
 * colon or, for forms that take one, from the next argument; whatever is left over is an error.
 * The error is reset on entry and again on success, so it holds something only when no request is
 * returned.
 */
#include "app/ScreenSaverArguments.h"

#include "app/WholeNumber.h"
#include "screen/Reports.h"

namespace app {

namespace {

// needsWindow implies takesWindow: a form may accept a handle without requiring one, as "/c" does.
struct Form {
    ScreenSaverMode mode;
    bool takesWindow;
    bool needsWindow;
};

// The form that an option such as "/s" or "-P" asks for, or nothing.
std::optional<Form> FormOf(std::string_view option) {
    if (option.size() != 2 || (option[0] != '/' && option[0] != '-')) {
        return std::nullopt;
    }
    switch (option[1]) {
        case 's':
        case 'S':
            return Form{ScreenSaverMode::Show, false, false};
        case 'p':
        case 'P':
            return Form{ScreenSaverMode::Preview, true, true};
        case 'c':
        case 'C':
            return Form{ScreenSaverMode::Settings, true, false};
        case 'a':
        case 'A':
            return Form{ScreenSaverMode::ChangePassword, true, false};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<ScreenSaverRequest> ParseScreenSaverArguments(
    const std::vector<std::string_view>& arguments, ScreenSaverUsageError& error) {
    error = {};
    if (arguments.empty()) {
        return ScreenSaverRequest{ScreenSaverMode::Settings, 0};
    }
    std::string_view option = arguments[0];
    std::optional<std::string_view> handle;
    if (const std::size_t colon = option.find(':'); colon != std::string_view::npos) {
        handle = option.substr(colon + 1);
        option = option.substr(0, colon);
    }
    const std::optional<Form> form = FormOf(option);
    if (!form || (handle && !form->takesWindow)) {
        error.sentence = reports::UnknownScreenSaverArgument(arguments[0]);
        return std::nullopt;
    }
    // Set before the handle is checked, so that a preview failing below is already marked quiet.
    // An unknown option has returned by now and is not.
    error.quiet = form->mode == ScreenSaverMode::Preview;

    ScreenSaverRequest request{form->mode, 0};
    std::size_t next = 1;
    if (form->takesWindow && !handle && next < arguments.size()) {
        handle = arguments[next++];
    }
    // "/p:" and "/c:" both stop here: a colon promises a handle even where the form could do
    // without one.
    if (handle && handle->empty()) {
        error.sentence = reports::ScreenSaverHandleMissing(option);
        return std::nullopt;
    }
    if (handle) {
        const std::optional<std::uint32_t> window = WholeNumber<std::uint32_t>(*handle);
        // "/c:0" passes and equals giving no handle, while "/p 0" is refused because a preview
        // must have a parent.
        const std::uint32_t smallest = form->needsWindow ? 1 : 0;
        if (!window || *window < smallest) {
            error.sentence = reports::NotAScreenSaverHandle(option, *handle, smallest);
            return std::nullopt;
        }
        request.window = *window;
    } else if (form->needsWindow) {
        error.sentence = reports::ScreenSaverHandleMissing(option);
        return std::nullopt;
    }
    // In "/s 12" the form takes no window, so next is still 1 and "12" is reported.
    if (next < arguments.size()) {
        error.sentence = reports::UnknownScreenSaverArgument(arguments[next]);
        return std::nullopt;
    }
    error = {};
    return request;
}

}  // namespace app
