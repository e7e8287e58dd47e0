/*
 * Turns one line of text into commands and supplies the matchers and readers that are later used
 * on them. ParseScpiLine cuts the line at semicolons, gives each piece to ParseOne and completes
 * relative headers from the command before. The parser knows no command names: a header is only
 * compared with a pattern when MatchScpiNode is called. No state is kept between calls.
 */
#include "remote/ScpiParser.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Varnel {

namespace {

// Plain comparisons give the same result in every locale and are defined for negative char values,
// which isspace is not.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits at `separator` outside single or double quotes; an unclosed quote
// runs to the end and is reported by the caller.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator,
                                                 bool& unclosedQuote) {
    // The parts are views into `text` and must not outlive its buffer. There is at least one, even
    // for empty text; "a;" gives "a" and "".
    std::vector<std::string_view> parts;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            // Only the kind of quote that opened a string closes it. A doubled quote closes and
            // reopens at once, so a separator after it is still inside.
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    unclosedQuote = quote != 0;
    return parts;
}

// Longest mnemonic a header may have; a longer one is no command of ours.
constexpr std::size_t kMaxMnemonic = 24;
// A suffix beyond this is no channel or generator of any instrument.
constexpr long kMaxSuffix = 99999;

// `absolute` records a leading ':', which ParseScpiLine needs when it decides whether to put the
// earlier path in front. With a non-zero `error` the command is incomplete.
struct Parsed {
    ScpiCommand command;
    bool absolute = false;
    int error = 0;
    std::string detail;
};

// `text` must be trimmed and not empty, since its first character is read before any length check;
// ParseScpiLine sees to both.
Parsed ParseOne(std::string_view text) {
    Parsed out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto fail = [&](int code, std::string detail) {
        out.error = code;
        out.detail = std::move(detail);
        return out;
    };

    if (text[i] == '*') {
        out.command.common = true;
        std::string name = "*";
        ++i;
        while (i < n && IsLetter(text[i])) name += Upper(text[i++]);
        if (name.size() == 1) return fail(-102, "Syntax error;no name after '*'");
        if (name.size() > kMaxMnemonic) return fail(-112, "Program mnemonic too long");
        out.command.path.push_back({name, std::nullopt});
    } else {
        if (text[i] == ':') {
            out.absolute = true;
            ++i;
        }
        for (;;) {
            if (i >= n || !IsLetter(text[i])) return fail(-102, "Syntax error;header expected");
            ScpiNode node;
            // Digits end a mnemonic, so "CHAN1A" reads as CHAN with suffix 1 and then fails on the
            // 'A' as an unexpected character.
            while (i < n && (IsLetter(text[i]) || text[i] == '_'))
                node.mnemonic += Upper(text[i++]);
            const std::size_t digitsAt = i;
            while (i < n && IsDigit(text[i])) ++i;
            // The digits count towards the limit: CHAN with 21 digits is 25 characters and too
            // long, while CHAN with twenty nines passes here and fails below with -114.
            if (node.mnemonic.size() + (i - digitsAt) > kMaxMnemonic)
                return fail(-112, "Program mnemonic too long");
            if (i > digitsAt) {
                long value = 0;
                const auto r = std::from_chars(text.data() + digitsAt, text.data() + i, value);
                if (r.ec != std::errc() || value > kMaxSuffix)
                    return fail(-114, "Header suffix out of range");
                node.suffix = static_cast<int>(value);
            }
            out.command.path.push_back(std::move(node));
            // After a colon the loop demands another letter, so a header that ends in ':' is a
            // syntax error.
            if (i < n && text[i] == ':') {
                ++i;
                continue;
            }
            break;
        }
    }
    if (i < n && text[i] == '?') {
        out.command.query = true;
        ++i;
    }
    // Parameters need a blank after the header; "SCAL?2" stops here.
    if (i < n && !IsBlank(text[i]))
        return fail(-102, "Syntax error;unexpected character in header");

    const std::string_view rest = Trim(text.substr(i));
    if (rest.empty()) return out;
    bool unclosed = false;
    for (std::string_view p : SplitOutsideQuotes(rest, ',', unclosed)) {
        p = Trim(p);
        if (p.empty()) return fail(-102, "Syntax error;empty parameter");
        out.command.params.emplace_back(p);
    }
    if (unclosed) return fail(-102, "Syntax error;unclosed quote");
    return out;
}

}  // namespace

ScpiLine ParseScpiLine(std::string_view line) {
    ScpiLine result;
    bool unclosed = false;
    const std::vector<std::string_view> parts = SplitOutsideQuotes(line, ';', unclosed);
    // The path that a relative header continues, without its last node. It is empty at first and
    // after a one-node command such as RUN.
    std::vector<ScpiNode> base;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string_view text = Trim(parts[k]);
        if (text.empty()) {
            // A blank line is no command; an empty one between semicolons is.
            if (parts.size() == 1) break;
            result.error = -102;
            result.errorDetail = "Syntax error;empty command";
            break;
        }
        Parsed parsed = ParseOne(text);
        if (parsed.error) {
            // The commands gathered so far stay in the result; the rest of the line is not looked
            // at.
            result.error = parsed.error;
            result.errorDetail = std::move(parsed.detail);
            break;
        }
        ScpiCommand& command = parsed.command;
        if (!command.common) {
            if (!parsed.absolute && k > 0) {
                // In "TRIG:SOUR CHAN1;LEV 0.5" the base is TRIG, so the second command becomes
                // TRIG:LEV and leaves TRIG as the base for a third.
                command.path.insert(command.path.begin(), base.begin(), base.end());
            }
            // ParseOne succeeds only with at least one node in the path, so end() - 1 is valid.
            base.assign(command.path.begin(), command.path.end() - 1);
        }
        result.commands.push_back(std::move(command));
    }
    return result;
}

bool MatchScpiNode(std::string_view pattern, const ScpiNode& node) {
    bool takesSuffix = false;
    if (!pattern.empty() && pattern.back() == '#') {
        takesSuffix = true;
        pattern.remove_suffix(1);
    }
    // A missing suffix where the pattern has '#' still matches; applying the default is left to
    // the caller.
    if (node.suffix && !takesSuffix) return false;
    std::string shortForm, longForm;
    // Digits and stars belong to both forms: "SQ10" is never "SQ".
    for (char c : pattern) {
        if (!(c >= 'a' && c <= 'z')) shortForm += c;
        longForm += Upper(c);
    }
    // Nothing between the two forms is accepted: "SCALe" matches SCAL and SCALE, but not SCA.
    return node.mnemonic == shortForm || node.mnemonic == longForm;
}

std::optional<double> ScpiNumber(std::string_view param) {
    param = Trim(param);
    // from_chars takes a minus sign but no plus, so the plus is removed by hand. Without the
    // second check "+-5" would read as -5.
    if (!param.empty() && param.front() == '+') {
        param.remove_prefix(1);
        if (!param.empty() && param.front() == '-') return std::nullopt;
    }
    if (param.empty()) return std::nullopt;
    double value = 0.0;
    const auto r = std::from_chars(param.data(), param.data() + param.size(), value);
    // The whole text must be used up, so "5V" is refused. from_chars also reads "inf" and "nan",
    // which the last test turns away.
    if (r.ec != std::errc() || r.ptr != param.data() + param.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> ScpiBoolean(std::string_view param) {
    if (ScpiWord("ON", param) || param == "1") return true;
    if (ScpiWord("OFF", param) || param == "0") return false;
    return std::nullopt;
}

bool ScpiWord(std::string_view pattern, std::string_view param, std::optional<int>* suffix) {
    param = Trim(param);
    ScpiNode node;
    std::size_t i = 0;
    while (i < param.size() && !IsDigit(param[i])) node.mnemonic += Upper(param[i++]);
    // The pattern decides what digits mean: with '#', "CHAN2" is CHAN and 2; without it, "SQ10"
    // stays one word.
    const bool takesSuffix = !pattern.empty() && pattern.back() == '#';
    if (takesSuffix && i < param.size()) {
        int value = 0;
        const auto r = std::from_chars(param.data() + i, param.data() + param.size(), value);
        if (r.ec != std::errc() || r.ptr != param.data() + param.size() || value > kMaxSuffix)
            return false;
        node.suffix = value;
    } else if (i < param.size()) {
        // Digits that belong to the word itself ("SQ10").
        for (; i < param.size(); ++i) node.mnemonic += Upper(param[i]);
    }
    if (!MatchScpiNode(pattern, node)) return false;
    // Left empty when the parameter has no digits, and untouched when the word does not match.
    if (suffix) *suffix = node.suffix;
    return true;
}

std::string ScpiFormat(double value) {
    if (!std::isfinite(value) || value >= kScpiNotANumber) return "9.91E+37";
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

}  // namespace Varnel
