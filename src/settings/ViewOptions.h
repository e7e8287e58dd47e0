#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Varnel {

// Options of the View menu, kept in a file of their own beside config.cfg:
// older versions read config.cfg and show a box for every key they do not
// know, so nothing new may go there. The file is "Key value" lines like
// config.cfg; unknown keys and unreadable values are skipped without a word,
// so later versions can add keys that this one ignores.
inline constexpr const char* kViewOptionsFileName = "view.cfg";

struct ViewOptions {
    bool measurements = false;
    bool cursors = false;
    bool spectrumDb = false;
    int spectrumZoom = 1;  // the spectrum spans 1 / zoom of 0 Hz to half the sample rate
    // For a projector: traces 1, 2 or 3 pixels wide, labels in a larger font.
    int traceWidth = 1;
    bool largeLabels = false;
    // The channel whose volts the voltage cursors read (0 or 1). Kept for the
    // session only: view.cfg does not hold it.
    int cursorChannel = 0;
    // The plot's colours: Okabe-Ito's safe pair for the channels, and a white
    // plot for printing (display/Colours.h has the palettes).
    bool safeColours = false;
    bool lightPlot = false;

    bool operator==(const ViewOptions& o) const {
        return measurements == o.measurements && cursors == o.cursors &&
               spectrumDb == o.spectrumDb && spectrumZoom == o.spectrumZoom &&
               traceWidth == o.traceWidth && largeLabels == o.largeLabels &&
               cursorChannel == o.cursorChannel && safeColours == o.safeColours &&
               lightPlot == o.lightPlot;
    }
};
inline constexpr int kMaxTraceWidth = 3;

// The zoom steps the View menu offers, in its order.
inline constexpr std::array<int, 7> kSpectrumZoomSteps = {1, 2, 5, 10, 20, 50, 100};
bool IsSpectrumZoomStep(int zoom);
// The next step up (direction > 0) or down, held at the ends.
int NextSpectrumZoom(int zoom, int direction);

ViewOptions ReadViewOptions(std::string_view text);
std::string WriteViewOptions(const ViewOptions& options);

}  // namespace Varnel
