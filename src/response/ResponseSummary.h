#pragma once

#include <optional>
#include <string>
#include <vector>

#include "response/SweepRunner.h"

namespace Varnel {

// What the -3 dB points are measured from. The peak stands for the pass-band
// level: for a low-pass it is the low-frequency level, for a band-pass the
// centre's. A sweep that starts close to a low-pass's corner never reaches
// its pass band, though, and then the input's level (0 dB, the output as
// large as the input) is the one a passive circuit's corner is defined by.
enum class CornerReference { Peak, Input };

// What a student reads off a response: the peak gain and the frequencies
// where the gain has fallen 3 dB below the reference level, on either side
// of the peak, with the phase there.
struct ResponseSummary {
    CornerReference reference = CornerReference::Peak;
    std::optional<double> peakGainDb;
    double peakHz = 0.0;
    // Interpolated in gain (dB) against log frequency between the two
    // measured points on either side of the crossing.
    std::optional<double> lowerCornerHz, upperCornerHz;
    std::optional<double> lowerCornerPhaseDeg, upperCornerPhaseDeg;
};

// Over the valid points, in the order of frequency they were measured in.
ResponseSummary Summarize(const std::vector<ResponsePoint>& points,
                          CornerReference reference = CornerReference::Peak);

// The lines written beside the plot and under a saved picture.
std::vector<std::string> SummaryLines(const ResponseSummary& summary);

// "1.234 kHz", "56.7 Hz": four significant digits.
std::string FormatHz(double hz);

}  // namespace Varnel
