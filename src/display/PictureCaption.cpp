/*
 * Builds the text lines under a saved picture: time and source first, then one line of scales for
 * the shown channels and the sweep, then the measurement lines as given.
 */
#include "display/PictureCaption.h"

#include "text/Translate.h"

namespace Varnel {

std::vector<std::string> PictureCaptionLines(const PictureCaptionFacts& facts) {
    std::vector<std::string> lines;
    lines.push_back(facts.localTime + (facts.source.empty() ? "" : "   " + facts.source));
    std::string scales;
    for (int c = 0; c < 2; ++c) {
        const PictureCaptionFacts::Channel& ch = facts.channels[c];
        if (!ch.shown) continue;
        // The trailing spaces part this entry from the next channel or the sweep text.
        scales += "CH" + std::to_string(c + 1) + " " + ch.voltsPerDivision + "/div, " +
                  Tr("probe") + " " + std::to_string(ch.probeFactor) + "x   ";
    }
    scales += facts.timePerDivision;
    lines.push_back(scales);
    lines.insert(lines.end(), facts.measurementLines.begin(), facts.measurementLines.end());
    return lines;
}

}  // namespace Varnel
