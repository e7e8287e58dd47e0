/*
 * Turns the view options into "Key value" lines and back. Reading starts from a default
 * ViewOptions and lets each usable line overwrite one member, so a missing, unknown or bad line
 * costs only itself and a later duplicate wins. The zoom helpers keep the spectrum zoom on the
 * steps of one table.
 */
#include "settings/ViewOptions.h"

#include <array>
#include <charconv>
#include <optional>

#include "protocol/NumberText.h"

namespace Varnel {

namespace {

// The whole text must be a number: "2x", "+2", an empty value and an overflowing one all give
// nothing, as from_chars skips no white space and takes no plus sign.
std::optional<int> ReadInt(std::string_view s) {
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Leaves the flag as it was unless the value is 0 or 1.
void ReadFlag(bool& flag, std::string_view value) {
    const std::optional<int> n = ReadInt(value);
    if (n && (*n == 0 || *n == 1)) flag = *n == 1;
}

}  // namespace

bool IsSpectrumZoomStep(int zoom) {
    for (const int step : kSpectrumZoomSteps) {
        if (step == zoom) return true;
    }
    return false;
}

// Finds the first step not below zoom, then moves by the sign of direction, stopping at either
// end. The table must be ascending and not empty. If the steps were 1, 2, 4, a zoom of 3 would
// land on 4: up stays there, as 4 is already larger, and down gives 2.
int NextSpectrumZoom(int zoom, int direction) {
    std::size_t at = 0;
    while (at + 1 < kSpectrumZoomSteps.size() && kSpectrumZoomSteps[at] < zoom) ++at;
    if (direction > 0 && kSpectrumZoomSteps[at] <= zoom && at + 1 < kSpectrumZoomSteps.size()) ++at;
    if (direction < 0 && at > 0) --at;
    return kSpectrumZoomSteps[at];
}

ViewOptions ReadViewOptions(std::string_view text) {
    ViewOptions options;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // The last line may lack its newline. npos + 1 wraps to 0, which would remove nothing and
        // loop forever, so that case drops all the remaining text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, space);
        const std::string_view value = Trim(line.substr(space + 1));
        if (key == "Measurements") {
            ReadFlag(options.measurements, value);
        } else if (key == "Cursors") {
            ReadFlag(options.cursors, value);
        } else if (key == "SpectrumDb") {
            ReadFlag(options.spectrumDb, value);
        } else if (key == "SpectrumZoom") {
            const std::optional<int> zoom = ReadInt(value);
            if (zoom && IsSpectrumZoomStep(*zoom)) options.spectrumZoom = *zoom;
        } else if (key == "TraceWidth") {
            const std::optional<int> width = ReadInt(value);
            if (width && *width >= 1 && *width <= kMaxTraceWidth) options.traceWidth = *width;
        } else if (key == "LargeLabels") {
            ReadFlag(options.largeLabels, value);
        } else if (key == "SafeColours") {
            ReadFlag(options.safeColours, value);
        } else if (key == "LightPlot") {
            ReadFlag(options.lightPlot, value);
        }
    }
    return options;
}

std::string WriteViewOptions(const ViewOptions& o) {
    std::string out;
    out += std::string("Measurements ") + (o.measurements ? "1" : "0") + "\n";
    out += std::string("Cursors ") + (o.cursors ? "1" : "0") + "\n";
    out += std::string("SpectrumDb ") + (o.spectrumDb ? "1" : "0") + "\n";
    out += "SpectrumZoom " + std::to_string(o.spectrumZoom) + "\n";
    out += "TraceWidth " + std::to_string(o.traceWidth) + "\n";
    out += std::string("LargeLabels ") + (o.largeLabels ? "1" : "0") + "\n";
    // Only when on: with the colours as they were, the file is as it was.
    if (o.safeColours) out += "SafeColours 1\n";
    // Left out when off, so reading it back relies on the member's default.
    if (o.lightPlot) out += "LightPlot 1\n";
    return out;
}

}  // namespace Varnel
