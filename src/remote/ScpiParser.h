#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnel {

// One mnemonic of a header as the client wrote it, upper-cased, its trailing
// digits split off as the numeric suffix ("chan2" -> "CHAN", 2).
struct ScpiNode {
    std::string mnemonic;
    std::optional<int> suffix;
};

// One command of a line: a common command ("*IDN?": `common` set, the name in
// `path[0]` with its star) or a path of nodes, the query mark, and the
// parameters as written (blanks around them trimmed, quotes kept).
struct ScpiCommand {
    bool common = false;
    std::vector<ScpiNode> path;
    bool query = false;
    std::vector<std::string> params;
};

// A line split into its commands, or the first syntax error that stopped it:
// the commands before the error still run, as an instrument would run them.
struct ScpiLine {
    std::vector<ScpiCommand> commands;
    int error = 0;  // 0, or -100 command error / -102 syntax error / -114 suffix
    std::string errorDetail;
};

// Splits one line (without its newline) at the semicolons outside quotes. A
// command after a semicolon that starts neither with ':' nor with '*' is read
// under the path of the command before it, less that command's last node
// ("CHAN1:SCAL 2;PROB 10" sets CHAN1:PROB); common commands leave the path
// alone. Accepts any bytes: what is not a header is a -100 or -102 error.
ScpiLine ParseScpiLine(std::string_view line);

// A pattern node such as "CHANnel#": the upper-case letters are the short
// form, the whole word the long form, '#' a numeric suffix (default 1). A
// mnemonic matches either form, case-insensitive (the node is upper-cased
// already); a suffix where the pattern takes none does not match.
bool MatchScpiNode(std::string_view pattern, const ScpiNode& node);

// Parameter readers. Numbers: a decimal with an optional exponent, read the
// same in every locale; nothing for anything else or a value that is not finite.
std::optional<double> ScpiNumber(std::string_view param);
// ON/OFF or 1/0.
std::optional<bool> ScpiBoolean(std::string_view param);
// A mnemonic parameter: true when `param` is the short or long form of the
// pattern word ("SINusoid", "CHANnel#" with `suffix` set to the digits).
bool ScpiWord(std::string_view pattern, std::string_view param,
              std::optional<int>* suffix = nullptr);

// Answers, always with a full stop: the shortest text that reads back as the
// same double ("0.5", "1000", "1.25e-05"); 9.91E37 stands for "no value".
std::string ScpiFormat(double value);
inline constexpr double kScpiNotANumber = 9.91e37;

}  // namespace Varnel
