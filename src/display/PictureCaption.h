#pragma once

#include <array>
#include <string>
#include <vector>

namespace Varnel {

// What a saved picture says about itself in the lines under the plot, so a
// picture in a lab report can be read without the program: when, from where,
// the scales as the controls show them, and the measurements when they are on.
struct PictureCaptionFacts {
    std::string localTime;  // "YYYY-MM-DD HH:MM:SS" (LocalTimestamp)
    std::string source;     // the port, or the file a reopened frame came from
    struct Channel {
        bool shown = false;
        std::string voltsPerDivision;  // as the selector shows it, e.g. "4.8V"
        int probeFactor = 1;
    };
    std::array<Channel, 2> channels;
    std::string timePerDivision;                // as the sweep selector shows it, e.g. "1 mSec/div"
    std::vector<std::string> measurementLines;  // one line each, as formatted
};

// The caption's lines, first to last.
std::vector<std::string> PictureCaptionLines(const PictureCaptionFacts& facts);

}  // namespace Varnel
