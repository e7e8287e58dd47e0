#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/SpectrumPeak.h"
#include "protocol/FrameHeader.h"
#include "protocol/SampleRate.h"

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
    // The strongest component, as the spectrum readout gives it
    // (FrameSpectrumPeak); MeasureFrame fills it in.
    std::optional<SpectrumPeak> peak;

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
// `minHysteresisCounts` is the least half-width of the band: the board's
// noise for a channel, more for a trace computed from several (M).
ChannelMeasurements MeasureChannel(const std::int16_t* samples, std::size_t count,
                                   double sampleSeconds, double voltsPerCount,
                                   double minHysteresisCounts = 4.0);

// Volts at the board's input of one count of channel 0 or 1, from the header:
// the one conversion the measurements, the cursors and the sample files share.
double VoltsPerCount(const FrameHeader& header, int channel);
// Seconds between samples of the frame; 0 when the header gives none.
double SampleSeconds(const FrameHeader& header);

// How channel B stands to channel A at one frequency: B's phase minus A's,
// in degrees wrapped to (-180, 180] (negative when B lags), and the time from
// A's rising crossings to B's that goes with it (positive when B lags). Empty
// when either channel has no frequency or the two differ by more than 1 %.
struct ChannelPhase {
    std::optional<double> degrees;
    std::optional<double> delaySeconds;
};
ChannelPhase MeasurePhase(const std::int16_t* a, std::size_t countA, const ChannelMeasurements& ma,
                          const std::int16_t* b, std::size_t countB, const ChannelMeasurements& mb,
                          double sampleSeconds);
// The frequencies of two channels count as one when they differ by no more
// than this fraction of the higher.
inline constexpr double kSameFrequencyTolerance = 0.01;

// Both channels of a frame, with the frame's own time and volts, and the
// phase between them.
struct FrameMeasurements {
    ChannelMeasurements channel[2];
    ChannelPhase phase;
};
// What a frame read from another instrument's file knows beyond its header.
// Its counts were scaled from volts to fit the plot, so their ends say
// nothing of clipping: the file's samples do.
struct FrameOrigin {
    SampleRate rate;  // the true rate; unknown: the header's
    // Per channel, whether the file's samples clip (see ClippedInFile); empty:
    // a board frame, clipped at the converter's ends.
    std::optional<std::array<bool, 2>> clipped;
    // A frame opened from a file is drawn at a scale of its own (the volts
    // per division of the header's scale), not at the panel's.
    bool ownScale = false;
};

// A file's channel clips where a run of at least kClipRunSamples samples sits
// at its own extreme, either sign: a peak passes its top once, a clipped one
// stays there. A channel that never moves does not clip.
inline constexpr std::size_t kClipRunSamples = 8;
template <typename T>
bool ClippedInFile(const std::vector<T>& samples) {
    if (samples.empty()) return false;
    T high = samples[0], low = samples[0];
    for (const T& v : samples) {
        if (v > high) high = v;
        if (v < low) low = v;
    }
    if (!(high > low)) return false;
    std::size_t runHigh = 0, runLow = 0;
    for (const T& v : samples) {
        runHigh = v == high ? runHigh + 1 : 0;
        runLow = v == low ? runLow + 1 : 0;
        if (runHigh >= kClipRunSamples || runLow >= kClipRunSamples) return true;
    }
    return false;
}

// Which channels' spectrum peaks MeasureFrame finds. The whole-frame
// transform behind a peak is the dearest figure of a frame (about 1 ms a
// channel at 32768 points), so the plot asks only for the spectra it shows.
using PeakChannels = std::array<bool, 2>;

FrameMeasurements MeasureFrame(const std::vector<std::int16_t>& channel1,
                               const std::vector<std::int16_t>& channel2, const FrameHeader& header,
                               const FrameOrigin& origin = {}, PeakChannels peaks = {true, true});

// printf's %f follows the C locale's decimal point; a locale set by a host
// program must not turn the readouts' full stops into commas. Gives `text`
// with every comma a full stop.
std::string PointDecimal(std::string text);

// printf of one number, whatever its size (a file read back may hold 1e300),
// with a full stop as the decimal point in every locale.
std::string FormatPoint(const char* format, double value);

// A value with an SI prefix and four significant digits, full stop as decimal
// separator whatever the locale: "1.000kHz", "-707.1mV", "12.50us". An empty
// value gives the dash the readout shows for "cannot be measured".
std::string FormatMeasurement(std::optional<double> value, const char* unit);
inline constexpr const char* kNotMeasured = "\xE2\x80\x94";  // an em dash, UTF-8

// The readout of one channel as short lines, the first naming the channel
// ("CH1", with "clipped" when it is); empty when the channel has no samples.
// The plot's readout and the picture caption both show these.
std::vector<std::string> MeasurementLines(const ChannelMeasurements& m, int channel);
// The same lines under any first line, with the amplitudes (extremes, RMS,
// mean) given by `amplitude` from their value in ChannelMeasurements' volts.
std::vector<std::string> MeasurementLinesTitled(const ChannelMeasurements& m,
                                                const std::string& title,
                                                const std::function<std::string(double)>& amplitude,
                                                const std::string& peakToPeakName = "Vpp");
// "Phase A→B 45.0°  Delay A→B 125.0us", a dash for what cannot be measured.
std::string PhaseLine(const ChannelPhase& p);

// One CSV row per frame for logging: the column line, and a row with the local
// time, the frame number, each channel's values in volts, hertz, seconds
// and percent, then the phase and delay from channel 1 to channel 2 (an empty
// field where nothing could be measured).
std::string MeasurementCsvHeader();
// One channel's fields of a row, each after a comma (max, min, pp, mean,
// rms, freq, period, duty, rise, fall, clipped).
void AppendMeasurementFields(std::string& out, const ChannelMeasurements& m);
void AppendMeasurementCsvRow(std::string& out, const std::string& localTime, long frameNumber,
                             const FrameMeasurements& m);
// The spectrum readout's peak of each channel, the last columns of a row
// (after M's, when there are any), so that the columns logged before them
// keep their places: ",ch1_peak_Hz,ch1_peak_dBV,ch2_peak_Hz,ch2_peak_dBV".
std::string PeakCsvHeaderColumns();
void AppendPeakCsvFields(std::string& out, const FrameMeasurements& m);

}  // namespace Varnel
