#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Varnel {

// A number read from the start of a text, and the offset just past its last
// character.
template <typename T>
struct LeadingNumber {
    T value;
    std::size_t end;
};

// Reads a number the way strtol and strtod read it in the classic locale,
// whatever the process locale is: leading blanks (space, \t, \n, \v, \f, \r),
// one optional '+' or '-', then the digits. Nothing when no number starts
// there, for "+-", or when the value does not fit the type. What follows the
// number is left to the caller. The double reader takes "inf" and "nan" too;
// callers that need a finite value check for it.
// A field of a text file without the blanks around it: spaces and tabs at
// either end, and the carriage return a CRLF line leaves at the end.
std::string_view Trim(std::string_view text);

std::optional<LeadingNumber<int>> ReadLeadingInt(std::string_view text);
std::optional<LeadingNumber<double>> ReadLeadingDouble(std::string_view text);

}  // namespace Varnel
