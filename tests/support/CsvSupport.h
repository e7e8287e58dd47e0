#pragma once

// A small reader of the sample files, written apart from the writer so that a
// test can read an export back the way a spreadsheet or a script would.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/FrameAssembler.h"

namespace Varnel::Testing {

struct CsvTable {
    std::vector<std::string> comments;  // lines starting with '#', without it
    std::vector<std::string> columns;   // the header line, split
    std::vector<std::vector<std::string>> rows;
    // Comment lines among the rows (a recording's "# Time:" line before each
    // frame), without the '#', each with the number of rows before it.
    std::vector<std::pair<std::size_t, std::string>> rowComments;
};

// Splits `text` into comment lines before the header, the header, the rows
// and the comment lines among them, which numpy and pandas pass over too.
// Nothing when a line is empty, a row's width differs from the header's, or
// the text does not end in a line feed.
std::optional<CsvTable> ReadCsv(std::string_view text);

// "-12.345678" -> -12345678: a decimal with exactly six places, read exactly.
std::optional<std::int64_t> ReadMillionths(std::string_view text);
std::optional<std::int64_t> ReadInteger(std::string_view text);

// Checks every row of `table` against `frames`, value by value: the frame
// column when `framed`, index, time from the header's SampleInterval, both
// counts and both voltages from the header's uV per count alone (volts at the
// board's input, whatever the probe). Returns an empty text, or what differed
// first.
std::string CompareWithFrames(const CsvTable& table, const std::vector<DecodedFrame>& frames,
                              bool framed);

}  // namespace Varnel::Testing
