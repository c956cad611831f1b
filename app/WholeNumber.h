// Numbers as the command line gives them.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace app {

// The whole of text as a number in base, or nothing when any of it is not a digit (a sign
// included) or the number does not fit.
template <class Number>
std::optional<Number> WholeNumber(std::string_view text, int base = 10) {
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace app
