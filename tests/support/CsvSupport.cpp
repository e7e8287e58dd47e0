/*
 * Reads exported CSV text strictly and checks it against the decoded frames it should hold.
 * ReadCsv splits the text into comments, a header and rows of equal width; CompareWithFrames then
 * walks rows and samples in step, turning fields into integers through ReadInteger and
 * ReadMillionths. Times and volts are compared as whole millionths, so no rounding tolerance is
 * needed.
 */
#include "support/CsvSupport.h"

#include <charconv>
#include <string>

namespace Varnel::Testing {

namespace {

// Empty fields are kept: `a,,b` gives three and `a,` gives two. Quotes have no special meaning.
std::vector<std::string> Split(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        // At the last field `comma` is npos; the oversized length is cut to what is left of the
        // line.
        fields.emplace_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

}  // namespace

// Gives nothing for a missing final newline, a blank line, a carriage return at a line's end, a
// row of the wrong width or text without a header.
std::optional<CsvTable> ReadCsv(std::string_view text) {
    if (text.empty() || text.back() != '\n') return std::nullopt;
    CsvTable table;
    std::size_t start = 0;
    while (start < text.size()) {
        // Always found, because the text is known to end in a newline.
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.back() == '\r') return std::nullopt;
        if (table.columns.empty() && line.front() == '#') {
            table.comments.emplace_back(line.substr(1));
        } else if (line.front() == '#') {
            // Paired with the number of rows read so far, which is the index of the row that
            // follows the comment.
            table.rowComments.emplace_back(table.rows.size(), line.substr(1));
        } else if (table.columns.empty()) {
            table.columns = Split(line);
        } else {
            table.rows.push_back(Split(line));
            if (table.rows.back().size() != table.columns.size()) return std::nullopt;
        }
    }
    if (table.columns.empty()) return std::nullopt;
    return table;
}

std::optional<std::int64_t> ReadInteger(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first foreign character, so `12x` is caught by `end` falling short; a
    // number too large sets `ec`.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> ReadMillionths(std::string_view text) {
    // The sign is taken off first, as the whole part of `-0.000250` would read as plain 0 and lose
    // it. Here 0 and 250 give 250, then -250.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot - 1 != 6 || dot == 0) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> whole = ReadInteger(text.substr(0, dot));
    const std::optional<std::int64_t> fraction = ReadInteger(text.substr(dot + 1));
    // Refuses a second minus, as in `--1.000000` or `1.-00005`.
    if (!whole || !fraction || *whole < 0 || *fraction < 0) return std::nullopt;
    const std::int64_t value = *whole * 1000000 + *fraction;
    return negative ? -value : value;
}

// Returns an empty string on a match, otherwise the first difference. A field that can't be read
// equals no number, so it is reported like a wrong value.
std::string CompareWithFrames(const CsvTable& table, const std::vector<DecodedFrame>& frames,
                              bool framed) {
    std::vector<std::string> columns = {"index",      "time_s", "ch1_counts",
                                        "ch2_counts", "ch1_V",  "ch2_V"};
    if (framed) columns.insert(columns.begin(), "frame");
    if (table.columns != columns) return "unexpected header line";

    std::size_t row = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const DecodedFrame& frame = frames[f];
        const std::int64_t interval = frame.header.SampleInterval();
        const std::int64_t scale[2] = {frame.header.UvPerCnt1(), frame.header.UvPerCnt2()};
        // `row` runs on through all frames while `i` restarts, so index and time begin at 0 in
        // each frame.
        for (std::size_t i = 0; i < frame.channel1.size(); ++i, ++row) {
            const std::string where = "frame " + std::to_string(f) + " sample " + std::to_string(i);
            if (row >= table.rows.size()) return "rows end before " + where;
            const std::vector<std::string>& r = table.rows[row];
            std::size_t at = 0;
            if (framed && ReadInteger(r[at++]) != std::int64_t(f))
                return "frame number at " + where;
            if (ReadInteger(r[at++]) != std::int64_t(i)) return "index at " + where;
            // With an interval of 50 us, sample 2 must read `0.000100`, which is 100 millionths.
            if (ReadMillionths(r[at++]) != std::int64_t(i) * interval) return "time_s at " + where;
            const std::int64_t counts[2] = {frame.channel1[i], frame.channel2[i]};
            if (ReadInteger(r[at++]) != counts[0]) return "ch1_counts at " + where;
            if (ReadInteger(r[at++]) != counts[1]) return "ch2_counts at " + where;
            // Counts times microvolts per count: -100 counts at 500 give -50000, written
            // `-0.050000`.
            if (ReadMillionths(r[at++]) != counts[0] * scale[0]) return "ch1_V at " + where;
            if (ReadMillionths(r[at++]) != counts[1] * scale[1]) return "ch2_V at " + where;
        }
    }
    if (row != table.rows.size()) return "more rows than samples";
    return {};
}

}  // namespace Varnel::Testing
