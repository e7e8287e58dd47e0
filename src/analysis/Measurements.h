#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/FrameHeader.h"

namespace Varnel {

// The plot's vertical range in counts (4096 counts span its height) and the
// board's converter: a sample at either end is drawn on the edge, so any
// figure taken from it is cut off.
inline constexpr int kClipLowCounts = -2048;
inline constexpr int kClipHighCounts = 2047;

// Automatic measurements of one channel of one frame. Amplitudes are kept in
// counts (exact) and given in volts at the board's input through the frame's
// microvolts per count; the probe factor applies to none of them, as to the
// graticule and the sample files. A value that cannot be measured is empty,
// never a guess.
struct ChannelMeasurements {
    bool haveSamples = false;
    bool clipped = false;  // a sample sits at the end of the plot's range

    int maxCounts = 0;
    int minCounts = 0;
    int peakToPeakCounts = 0;
    double meanCounts = 0.0;  // over whole periods when there is one, else the frame
    double rmsCounts = 0.0;   // likewise; includes the mean (a DC level counts)
    bool overWholePeriods = false;

    double voltsPerCount = 0.0;
    std::optional<double> frequencyHz;
    std::optional<double> periodSeconds;
    std::optional<double> dutyPercent;  // time above the middle level per period
    std::optional<double> riseSeconds;  // 10 % to 90 % of peak-to-peak, mean of edges
    std::optional<double> fallSeconds;

    double MaxVolts() const { return maxCounts * voltsPerCount; }
    double MinVolts() const { return minCounts * voltsPerCount; }
    double PeakToPeakVolts() const { return peakToPeakCounts * voltsPerCount; }
    double MeanVolts() const { return meanCounts * voltsPerCount; }
    double RmsVolts() const { return rmsCounts * voltsPerCount; }
};

// Measures `count` samples taken `sampleSeconds` apart (0: unknown, no time
// figures). Edges are crossings of the middle level between minimum and
// maximum, with a hysteresis of a tenth of the peak-to-peak so that noise
// makes no false edges; each crossing is interpolated between the samples
// around it. Frequency and period average all whole periods in the frame and
// need two crossings of the same direction.
ChannelMeasurements MeasureChannel(const std::int16_t* samples, std::size_t count,
                                   double sampleSeconds, double voltsPerCount);

// Volts at the board's input of one count of channel 0 or 1, from the header:
// the one conversion the measurements, the cursors and the sample files share.
double VoltsPerCount(const FrameHeader& header, int channel);
// Seconds between samples of the frame; 0 when the header gives none.
double SampleSeconds(const FrameHeader& header);

// Both channels of a frame, with the frame's own time and volts.
struct FrameMeasurements {
    ChannelMeasurements channel[2];
};
FrameMeasurements MeasureFrame(const std::vector<std::int16_t>& channel1,
                               const std::vector<std::int16_t>& channel2,
                               const FrameHeader& header);

// printf's %f follows the C locale's decimal point; a locale set by a host
// program must not turn the readouts' full stops into commas. Gives `text`
// with every comma a full stop.
std::string PointDecimal(std::string text);

// A value with an SI prefix and four significant digits, full stop as decimal
// separator whatever the locale: "1.000kHz", "-707.1mV", "12.50us". An empty
// value gives the dash the readout shows for "cannot be measured".
std::string FormatMeasurement(std::optional<double> value, const char* unit);
inline constexpr const char* kNotMeasured = "\xE2\x80\x94";  // an em dash, UTF-8

// The readout of one channel as short lines, the first naming the channel
// ("CH1", with "clipped" when it is); empty when the channel has no samples.
// The plot's readout and the picture caption both show these.
std::vector<std::string> MeasurementLines(const ChannelMeasurements& m, int channel);

// One CSV row per frame for logging: the column line, and a row with the local
// time, the frame number and each channel's values in volts, hertz, seconds
// and percent (an empty field where nothing could be measured).
std::string MeasurementCsvHeader();
void AppendMeasurementCsvRow(std::string& out, const std::string& localTime, long frameNumber,
                             const FrameMeasurements& m);

}  // namespace Varnel
