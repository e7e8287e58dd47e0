/*
 * Turns a sweep into CSV text and reads such text back. Writing puts the preamble first, with the
 * facts as # lines and then the column names, and adds one row for each point; the pieces can also
 * be written separately while points arrive. Reading goes line by line through the same layout: #
 * lines fill the facts leniently, while the column row and the data rows are strict, and the first
 * one that fails ends the read with its line number in the error. A change to the columns or to a
 * fact's key must be made on both sides.
 */
#include "response/ResponseCsv.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "analysis/Measurements.h"
#include "protocol/NumberText.h"

namespace Varnel {
namespace {

// A reason is our own text, but a quote or a comma must not split the row.
std::string Quoted(const std::string& text) {
    // Plain text goes out as it is. Otherwise a quote is doubled and the whole is wrapped, so low,
    // "noisy" becomes "low, ""noisy""", which SplitRow undoes. Line breaks are dropped rather than
    // quoted, because the reader cuts the text at newlines before it looks at quotes.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        if (c != '\r' && c != '\n') out += c;
    }
    return out + "\"";
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A carriage return counts as a blank at the end only.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// Splits a row at commas outside double quotes; false for an unclosed quote.
bool SplitRow(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes a doubled quote stands for one quote character; the extra step of
                // i skips its twin. A single quote ends the quoted stretch, and the field goes on
                // to the next comma.
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(Trimmed(field));
            field.clear();
        } else {
            field += c;
        }
    }
    if (quoted) return false;
    // The last field has no comma after it, so it is added here. A row that ends in a comma
    // therefore still yields an empty last field, as the rows of valid points do with their empty
    // reason.
    fields.push_back(Trimmed(field));
    return true;
}

std::optional<double> Number(const std::string& field) {
    const auto n = ReadLeadingDouble(field);
    // The whole field must be the number: for "12.5x" the number ends at 4 but the field at 5, so
    // it is refused. Infinity and NaN are refused too.
    if (!n || n->end != field.size() || !std::isfinite(n->value)) return std::nullopt;
    return n->value;
}

// Never fails: a line without a colon, an unknown key or a bad number leaves the facts as they
// were, so the defaults stand. Only the first colon splits, which keeps the colons of a time such
// as 12:30:00 in the value.
void ReadComment(std::string_view body, ResponseFacts& facts) {
    const std::size_t colon = body.find(':');
    if (colon == std::string_view::npos) return;
    const std::string key = Trimmed(body.substr(0, colon));
    const std::string value = Trimmed(body.substr(colon + 1));
    if (key == "date") {
        facts.localTime = value;
    } else if (key == "port") {
        facts.port = value;
    } else if (key == "amplitude_V") {
        if (const auto v = Number(value)) facts.amplitudeV = *v;
    } else if (key == "reference") {
        // The file counts channels from 1 and the facts from 0. Text other than "channel 2" means
        // channel 0.
        facts.reference = value == "channel 2" ? 1 : 0;
    } else if (key == "probe1" || key == "probe2") {
        if (const auto v = ReadLeadingInt(value); v && v->end == value.size())
            facts.probe[key == "probe1" ? 0 : 1] = v->value;
    }
}

}  // namespace

std::string ResponseCsvPreamble(const ResponseFacts& f) {
    std::string out = "# Varnel frequency response\n";
    out += "# date: " + f.localTime + "\n";
    out += "# port: " + f.port + "\n";
    out += "# amplitude_V: " + FormatPoint("%.2f", f.amplitudeV) + "\n";
    out += "# reference: channel " + std::to_string(f.reference + 1) + "\n";
    out += "# probe1: " + std::to_string(f.probe[0]) + "\n";
    out += "# probe2: " + std::to_string(f.probe[1]) + "\n";
    out += std::string(kResponseCsvHeader) + "\n";
    return out;
}

// Both branches leave the row at seven fields. An invalid point at 1000 Hz starts "1000.000,,,"
// before its two peaks, then has 0 and the reason; a valid one ends in ",1," with the reason
// empty.
std::string ResponseCsvRow(const ResponsePoint& p) {
    std::string row = FormatPoint("%.3f", p.frequencyHz) + ",";
    if (p.valid)
        row += FormatPoint("%.4f", p.gainDb) + "," + FormatPoint("%.3f", p.phaseDeg);
    else
        row += ",";
    row += "," + FormatPoint("%.6f", p.peakVolts[0]) + "," + FormatPoint("%.6f", p.peakVolts[1]);
    row += p.valid ? ",1," : ",0," + Quoted(p.reason);
    return row + "\n";
}

std::string ResponseCsvText(const ResponseFacts& facts, const std::vector<ResponsePoint>& points) {
    std::string out = ResponseCsvPreamble(facts);
    for (const ResponsePoint& p : points) out += ResponseCsvRow(p);
    return out;
}

ResponseCsvRead ReadResponseCsv(std::string_view text) {
    ResponseCsvRead r;
    bool headerSeen = false;
    std::vector<std::string> fields;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline: end is then npos, line takes the rest and text
        // becomes empty, which ends the loop. Otherwise text moves past the newline, so each pass
        // shortens it.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Trimmed(line).empty()) continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (line.front() == '#') {
            ReadComment(line.substr(1), r.response.facts);
            continue;
        }
        if (!headerSeen) {
            // The width is tested first, since the comparison indexes seven fields. Joining the
            // split fields again, instead of comparing the raw line, accepts blanks around the
            // column names.
            if (!SplitRow(line, fields) || fields.size() != 7 ||
                fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] + "," + fields[4] +
                        "," + fields[5] + "," + fields[6] !=
                    kResponseCsvHeader) {
                r.error = where + "not a saved frequency response (its columns must be " +
                          std::string(kResponseCsvHeader) + ")";
                return r;
            }
            headerSeen = true;
            continue;
        }
        if (!SplitRow(line, fields) || fields.size() != 7) {
            r.error = where + "expected 7 fields";
            return r;
        }
        ResponsePoint p;
        const auto hz = Number(fields[0]);
        // What the generator can be set to: a sweep holds nothing else.
        if (!hz || *hz < kSweepMinHz || *hz > kSweepMaxHz) {
            r.error = where + "freq_Hz is not a frequency of 1 to 40000 Hz";
            return r;
        }
        // Equal frequencies are refused as well as falling ones, so the first point is the lowest
        // and the last the highest. OpenSweep takes its axis from those two.
        if (!r.response.points.empty() && *hz <= r.response.points.back().frequencyHz) {
            r.error = where + "the frequencies must rise from row to row";
            return r;
        }
        p.frequencyHz = *hz;
        if (fields[5] != "0" && fields[5] != "1") {
            r.error = where + "valid must be 0 or 1";
            return r;
        }
        p.valid = fields[5] == "1";
        // The peaks are required even of an invalid point, and a negative one is refused.
        for (int ch = 0; ch < 2; ++ch) {
            const auto v = Number(fields[3 + ch]);
            if (!v || *v < 0.0) {
                r.error = where + (ch == 0 ? "ch1_Vpk" : "ch2_Vpk") + " is not a number";
                return r;
            }
            p.peakVolts[ch] = *v;
        }
        // Gain and phase are read only for a valid point and the reason only for an invalid one;
        // what stands in the other's columns is ignored.
        if (p.valid) {
            const auto gain = Number(fields[1]);
            const auto phase = Number(fields[2]);
            if (!gain || !phase) {
                r.error = where + "a valid point needs gain_dB and phase_deg";
                return r;
            }
            p.gainDb = *gain;
            p.phaseDeg = *phase;
        } else {
            p.reason = fields[6];
        }
        r.response.points.push_back(p);
    }
    // Reached only when no line was refused. The two cases tell a file of another kind from a
    // sweep that has its columns but no rows.
    if (!headerSeen) {
        r.error = "not a saved frequency response (no row of the columns " +
                  std::string(kResponseCsvHeader) + ")";
    } else if (r.response.points.empty()) {
        r.error = "the file holds no points";
    }
    return r;
}

}  // namespace Varnel
