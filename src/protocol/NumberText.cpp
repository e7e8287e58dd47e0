/*
 * Reads a number off the front of a text with std::from_chars, which takes no notice of the
 * locale. ReadLeading is the one reader behind both the int and the double version; it first skips
 * what from_chars refuses, blanks and a plus sign.
 */
#include "protocol/NumberText.h"

#include <charconv>
#include <system_error>

namespace Varnel {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename T>
std::optional<LeadingNumber<T>> ReadLeading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // from_chars takes a '-' but no '+'; "+-5" must still fail.
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-') return std::nullopt;
    }
    T value{};
    const std::from_chars_result r =
        std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (r.ec != std::errc()) return std::nullopt;
    // The offset counts from the start of the text, with the blanks and the sign: " +5V" gives the
    // value 5 and the end 3, the place of the V.
    return LeadingNumber<T>{value, static_cast<std::size_t>(r.ptr - text.data())};
}

}  // namespace

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::optional<LeadingNumber<int>> ReadLeadingInt(std::string_view text) {
    return ReadLeading<int>(text);
}

std::optional<LeadingNumber<double>> ReadLeadingDouble(std::string_view text) {
    return ReadLeading<double>(text);
}

}  // namespace Varnel
