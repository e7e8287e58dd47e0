#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "response/SweepRunner.h"

namespace Varnel {

// Where and how a sweep was measured, for the comment lines of its file.
struct ResponseFacts {
    std::string localTime;  // "YYYY-MM-DD HH:MM:SS"
    std::string port;
    double amplitudeV = 0.0;
    int reference = 0;  // channel 0 or 1
    std::array<int, 2> probe{10, 10};
};

struct SavedResponse {
    ResponseFacts facts;
    std::vector<ResponsePoint> points;
};

// The header row every saved sweep has.
inline constexpr std::string_view kResponseCsvHeader =
    "freq_Hz,gain_dB,phase_deg,ch1_Vpk,ch2_Vpk,valid,reason";

// The comment lines ("# date: ..."), the header row and one row per point.
// An invalid point leaves gain and phase empty and says why in the last
// column. Full stops whatever the locale.
std::string ResponseCsvText(const ResponseFacts& facts, const std::vector<ResponsePoint>& points);
// One row, for writing as points come.
std::string ResponseCsvRow(const ResponsePoint& point);
std::string ResponseCsvPreamble(const ResponseFacts& facts);

struct ResponseCsvRead {
    SavedResponse response;
    std::string error;  // why the text is not a saved sweep; empty when it is
    bool Ok() const { return error.empty(); }
};

// Reads a saved sweep back. Refused with the reason: no header row of these
// columns, a row of the wrong width, a field that is not a number, a
// frequency outside the generator's range or not above the one before, or
// no points at all.
ResponseCsvRead ReadResponseCsv(std::string_view text);

}  // namespace Varnel
