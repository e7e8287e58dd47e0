#include "analysis/Measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/Translate.h"

namespace Varnel {

namespace {

// The board's converter adds up to 3 counts of noise either way: a band
// narrower than that would turn a noisy level into a stream of edges.
constexpr double kMinHysteresisCounts = 4.0;

// Interpolated position (in samples) where the line from sample j to j + 1
// crosses `level`.
double CrossingAt(const std::int16_t* s, std::size_t j, double level) {
    const double a = s[j];
    const double b = s[j + 1];
    if (a == b) return static_cast<double>(j);
    return static_cast<double>(j) + (level - a) / (b - a);
}

struct Edges {
    std::vector<double> rising;  // sample positions of rising crossings of the middle
    std::vector<double> falling;
};

// Schmitt trigger around `mid`: an edge is only counted once the signal has
// gone from beyond one threshold to beyond the other, and its time is the last
// crossing of the middle level on the way. A start between the thresholds is
// not an edge, since the signal may have come from either side.
Edges FindEdges(const std::int16_t* s, std::size_t n, double mid, double hysteresis) {
    Edges edges;
    // Samples are whole counts, so each comparison with a level is one with
    // the level rounded towards the samples that pass it: v >= x exactly when
    // v >= ceil(x), v < x exactly when v < ceil(x). Integer compares keep the
    // loop over 32768 points cheap.
    const int high = static_cast<int>(std::ceil(mid + hysteresis));
    const int low = static_cast<int>(std::floor(mid - hysteresis));
    const int middle = static_cast<int>(std::ceil(mid));
    // Where the signal last was: beyond the high threshold, beyond the low
    // one, or not yet known (a start between them).
    constexpr int kUnknown = 0;
    constexpr int kLow = 1;
    constexpr int kHigh = 2;
    int state = kUnknown;
    // Last sample below the middle and last at or above it; each is set before
    // the state that needs it can be reached, since low < middle <= high.
    std::size_t lastBelow = 0;
    std::size_t lastAbove = 0;
    // The loop branches only where the state changes, a few times a period:
    // the per-sample tests are selects, so a noisy level near a threshold
    // costs no mispredicted jumps, whatever the processor has learnt.
    for (std::size_t i = 0; i < n; ++i) {
        const int v = s[i];
        const bool below = v < middle;
        lastBelow = below ? i : lastBelow;
        lastAbove = below ? lastAbove : i;
        const bool toHigh = (v >= high) & (state != kHigh);
        const bool toLow = (v <= low) & (state != kLow);
        if (toHigh | toLow) {
            if (toHigh) {
                if (state == kLow) edges.rising.push_back(CrossingAt(s, lastBelow, mid));
                state = kHigh;
            } else {
                if (state == kHigh) edges.falling.push_back(CrossingAt(s, lastAbove, mid));
                state = kLow;
            }
        }
    }
    return edges;
}

// Mean of (last - first) / (crossings - 1) over the directions that have two
// crossings, weighted by their whole periods.
std::optional<double> PeriodSamples(const Edges& e) {
    double span = 0.0;
    std::size_t periods = 0;
    for (const std::vector<double>* v : {&e.rising, &e.falling}) {
        if (v->size() < 2) continue;
        span += v->back() - v->front();
        periods += v->size() - 1;
    }
    if (periods == 0 || span <= 0.0) return std::nullopt;
    return span / static_cast<double>(periods);
}

// Time above the middle level over the rising-to-rising periods that hold a
// falling crossing.
std::optional<double> DutyPercent(const Edges& e) {
    double high = 0.0;
    double total = 0.0;
    std::size_t f = 0;
    for (std::size_t k = 0; k + 1 < e.rising.size(); ++k) {
        while (f < e.falling.size() && e.falling[f] <= e.rising[k]) ++f;
        if (f == e.falling.size() || e.falling[f] >= e.rising[k + 1]) continue;
        high += e.falling[f] - e.rising[k];
        total += e.rising[k + 1] - e.rising[k];
    }
    if (total <= 0.0) return std::nullopt;
    return 100.0 * high / total;
}

// Mean 10 %-to-90 % transition time, in samples, of the edges in `crossings`
// (rising when `rising`), each searched only between its neighbouring
// crossings of the other direction so one edge never borrows from the next.
std::optional<double> TransitionSamples(const std::int16_t* s, std::size_t n,
                                        const std::vector<double>& crossings,
                                        const std::vector<double>& others, bool rising,
                                        double low10, double high90) {
    double sum = 0.0;
    std::size_t edges = 0;
    const double start = rising ? low10 : high90;  // level the edge leaves
    const double end = rising ? high90 : low10;    // level it reaches
    auto before = [&](double v, double level) { return rising ? v < level : v > level; };
    // Both lists rise, so the first crossing of the other direction after
    // this one only ever moves on: one walk over them, not a search per edge.
    std::size_t next = 0;
    for (const double c : crossings) {
        while (next < others.size() && others[next] <= c) ++next;
        const std::size_t lo =
            next == 0 ? 0 : static_cast<std::size_t>(std::ceil(others[next - 1]));
        const std::size_t hi =
            next == others.size() ? n - 1 : static_cast<std::size_t>(std::floor(others[next]));
        const std::size_t at = static_cast<std::size_t>(c);
        // Back from the crossing to the last sample still short of the start level.
        std::size_t j = at;
        while (j > lo && !before(s[j], start)) --j;
        if (!before(s[j], start)) continue;
        // Forward to the first sample that reaches the end level.
        std::size_t k = at + 1;
        while (k < hi && before(s[k], end)) ++k;
        if (k > hi || k >= n || before(s[k], end)) continue;
        const double t0 = CrossingAt(s, j, start);
        const double t1 = CrossingAt(s, k - 1, end);
        sum += t1 - t0;
        ++edges;
    }
    if (edges == 0) return std::nullopt;
    return sum / static_cast<double>(edges);
}

void AppendField(std::string& out, std::optional<double> value, const char* format) {
    out += ',';
    if (!value) return;
    char text[48];
    std::snprintf(text, sizeof text, format, *value);
    out += PointDecimal(text);
}

}  // namespace

void AppendMeasurementFields(std::string& out, const ChannelMeasurements& m) {
    const bool have = m.haveSamples;
    auto v = [&](double x) { return have ? std::optional<double>(x) : std::nullopt; };
    AppendField(out, v(m.MaxVolts()), "%.6f");
    AppendField(out, v(m.MinVolts()), "%.6f");
    AppendField(out, v(m.PeakToPeakVolts()), "%.6f");
    AppendField(out, v(m.MeanVolts()), "%.6f");
    AppendField(out, v(m.RmsVolts()), "%.6f");
    AppendField(out, m.frequencyHz, "%.6g");
    AppendField(out, m.periodSeconds, "%.6g");
    AppendField(out, m.dutyPercent, "%.2f");
    AppendField(out, m.riseSeconds, "%.6g");
    AppendField(out, m.fallSeconds, "%.6g");
    out += have ? (m.clipped ? ",1" : ",0") : ",";
}

// The spectrum readout's figures, after every other column: files logged
// before they were there keep their columns where they were.
void AppendPeakFields(std::string& out, const ChannelMeasurements& m) {
    const bool timed = m.peak && m.peak->frequencyHz > 0.0;
    AppendField(out, timed ? std::optional<double>(m.peak->frequencyHz) : std::nullopt, "%.6g");
    AppendField(out, timed ? std::optional<double>(m.peak->levelDbV) : std::nullopt, "%.2f");
}

namespace {

// The rising crossings MeasureChannel times its periods by, found again with
// the same middle and hysteresis.
std::vector<double> RisingCrossings(const std::int16_t* s, std::size_t n,
                                    const ChannelMeasurements& m) {
    if (!m.haveSamples || m.peakToPeakCounts <= 0 || n < 2) return {};
    const double mid = (m.maxCounts + m.minCounts) / 2.0;
    return FindEdges(s, n, mid, std::max(m.peakToPeakCounts * 0.1, kMinHysteresisCounts)).rising;
}

// x wrapped into (-half, half].
double WrapHalf(double x, double half) {
    const double full = 2.0 * half;
    x = std::fmod(x, full);
    if (x <= -half) x += full;
    if (x > half) x -= full;
    return x;
}

}  // namespace

namespace {

// The phase from channel 1's rising crossings `ra` to channel 2's `rb`.
ChannelPhase PhaseOfCrossings(const ChannelMeasurements& ma, const std::vector<double>& ra,
                              const ChannelMeasurements& mb, const std::vector<double>& rb,
                              double sampleSeconds) {
    ChannelPhase p;
    if (sampleSeconds <= 0.0 || !ma.periodSeconds || !mb.periodSeconds) return p;
    const double fa = *ma.frequencyHz;
    const double fb = *mb.frequencyHz;
    if (std::fabs(fa - fb) > kSameFrequencyTolerance * std::max(fa, fb)) return p;
    if (ra.empty() || rb.empty()) return p;
    // One period in samples, from both channels alike.
    const double period = 0.5 * (*ma.periodSeconds + *mb.periodSeconds) / sampleSeconds;
    // Each crossing of A against the nearest of B; the offsets are averaged
    // around the first one, so offsets close to half a period either way do
    // not cancel into nonsense.
    double reference = 0.0;
    double sum = 0.0;
    std::size_t pairs = 0;
    std::size_t j = 0;
    for (const double t : ra) {
        while (j + 1 < rb.size() && std::fabs(rb[j + 1] - t) <= std::fabs(rb[j] - t)) ++j;
        const double d = WrapHalf(rb[j] - t, period / 2.0);
        if (pairs == 0) reference = d;
        sum += reference + WrapHalf(d - reference, period / 2.0);
        ++pairs;
    }
    // A delay of d samples is a phase of -360 d / period; wrapping the phase
    // first keeps +180 rather than -180, and the delay follows from it.
    double degrees = WrapHalf(-360.0 * (sum / static_cast<double>(pairs)) / period, 180.0);
    if (degrees == -180.0) degrees = 180.0;
    p.degrees = degrees;
    p.delaySeconds = -degrees / 360.0 * period * sampleSeconds;
    return p;
}

// Everything MeasureChannel finds, and the edges it found them from.
ChannelMeasurements MeasureChannelEdges(const std::int16_t* s, std::size_t n, double sampleSeconds,
                                        double voltsPerCount, double minHysteresisCounts,
                                        Edges& edges) {
    ChannelMeasurements m;
    m.voltsPerCount = voltsPerCount;
    if (n == 0) return m;
    m.haveSamples = true;
    // Selects, not the jumps of minmax_element: a noisy trace sets a new
    // extreme at random, and each of those was a mispredicted jump.
    std::int16_t lo = s[0];
    std::int16_t hi = s[0];
    for (std::size_t i = 1; i < n; ++i) {
        lo = std::min(lo, s[i]);
        hi = std::max(hi, s[i]);
    }
    m.minCounts = lo;
    m.maxCounts = hi;
    m.peakToPeakCounts = m.maxCounts - m.minCounts;
    m.clipped = m.maxCounts >= kClipHighCounts || m.minCounts <= kClipLowCounts;

    if (m.peakToPeakCounts > 0 && n >= 2) {
        const double mid = (m.maxCounts + m.minCounts) / 2.0;
        edges = FindEdges(
            s, n, mid,
            std::max({m.peakToPeakCounts * 0.1, kMinHysteresisCounts, minHysteresisCounts}));
    }

    // Mean and RMS over the longest run of whole periods, so a frame that
    // ends mid-period does not weigh one half-wave more than the other.
    std::size_t first = 0;
    std::size_t last = n;
    const std::vector<double>& runs =
        edges.rising.size() >= edges.falling.size() ? edges.rising : edges.falling;
    if (runs.size() >= 2) {
        first = static_cast<std::size_t>(std::ceil(runs.front()));
        last = static_cast<std::size_t>(std::ceil(runs.back()));
        m.overWholePeriods = true;
    }
    // Exact in 64 bits: at most 32768 squares of 32768.
    std::int64_t sum = 0;
    std::int64_t squares = 0;
    for (std::size_t i = first; i < last; ++i) {
        const std::int64_t v = s[i];
        sum += v;
        squares += v * v;
    }
    const double count = static_cast<double>(last - first);
    m.meanCounts = static_cast<double>(sum) / count;
    m.rmsCounts = std::sqrt(static_cast<double>(squares) / count);

    if (sampleSeconds <= 0.0 || m.peakToPeakCounts == 0) return m;
    if (const std::optional<double> period = PeriodSamples(edges)) {
        m.periodSeconds = *period * sampleSeconds;
        m.frequencyHz = 1.0 / *m.periodSeconds;
    }
    if (const std::optional<double> duty = DutyPercent(edges)) m.dutyPercent = duty;
    const double low10 = m.minCounts + 0.1 * m.peakToPeakCounts;
    const double high90 = m.minCounts + 0.9 * m.peakToPeakCounts;
    if (const auto rise =
            TransitionSamples(s, n, edges.rising, edges.falling, true, low10, high90)) {
        m.riseSeconds = *rise * sampleSeconds;
    }
    if (const auto fall =
            TransitionSamples(s, n, edges.falling, edges.rising, false, low10, high90)) {
        m.fallSeconds = *fall * sampleSeconds;
    }
    return m;
}

}  // namespace

ChannelPhase MeasurePhase(const std::int16_t* a, std::size_t countA, const ChannelMeasurements& ma,
                          const std::int16_t* b, std::size_t countB, const ChannelMeasurements& mb,
                          double sampleSeconds) {
    if (sampleSeconds <= 0.0 || !ma.periodSeconds || !mb.periodSeconds) return {};
    return PhaseOfCrossings(ma, RisingCrossings(a, countA, ma), mb, RisingCrossings(b, countB, mb),
                            sampleSeconds);
}

ChannelMeasurements MeasureChannel(const std::int16_t* s, std::size_t n, double sampleSeconds,
                                   double voltsPerCount, double minHysteresisCounts) {
    Edges edges;
    return MeasureChannelEdges(s, n, sampleSeconds, voltsPerCount, minHysteresisCounts, edges);
}

double VoltsPerCount(const FrameHeader& header, int channel) {
    return (channel == 0 ? header.UvPerCnt1() : header.UvPerCnt2()) * 1e-6;
}

double SampleSeconds(const FrameHeader& header) {
    return header.SampleInterval() * 1e-6;
}

FrameMeasurements MeasureFrame(const std::vector<std::int16_t>& channel1,
                               const std::vector<std::int16_t>& channel2, const FrameHeader& header,
                               const FrameOrigin& origin, PeakChannels peaks) {
    FrameMeasurements m;
    const double t = origin.rate.Known() ? origin.rate.SecondsPerSample() : SampleSeconds(header);
    // The phase pairs the very rising crossings each channel was timed by:
    // kept, not found again.
    Edges edges[2];
    m.channel[0] = MeasureChannelEdges(channel1.data(), channel1.size(), t,
                                       VoltsPerCount(header, 0), kMinHysteresisCounts, edges[0]);
    m.channel[1] = MeasureChannelEdges(channel2.data(), channel2.size(), t,
                                       VoltsPerCount(header, 1), kMinHysteresisCounts, edges[1]);
    if (origin.clipped) {
        for (int c = 0; c < 2; ++c) m.channel[c].clipped = (*origin.clipped)[c];
    }
    if (peaks[0]) {
        m.channel[0].peak =
            FrameSpectrumPeak(channel1.data(), channel1.size(), t, VoltsPerCount(header, 0));
    }
    if (peaks[1]) {
        m.channel[1].peak =
            FrameSpectrumPeak(channel2.data(), channel2.size(), t, VoltsPerCount(header, 1));
    }
    m.phase = PhaseOfCrossings(m.channel[0], edges[0].rising, m.channel[1], edges[1].rising, t);
    return m;
}

std::string PointDecimal(std::string text) {
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    return text;
}

std::string FormatPoint(const char* format, double value) {
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(length));
    return PointDecimal(std::move(text));
}

std::string FormatMeasurement(std::optional<double> value, const char* unit) {
    if (!value || !std::isfinite(*value)) return kNotMeasured;
    static const char* const kPrefixes[] = {"n", "u", "m", "", "k", "M", "G"};
    const double magnitude = std::fabs(*value);
    int group = 3;  // index of "" in kPrefixes
    double mantissa = *value;
    if (magnitude > 0.0) {
        group = static_cast<int>(std::floor(std::log10(magnitude) / 3.0)) + 3;
        group = std::clamp(group, 0, 6);
        mantissa = *value / std::pow(1000.0, group - 3);
    }
    // Four significant digits; a mantissa that rounds up to 1000 moves on to
    // the next prefix.
    int decimals = 3;
    const double m = std::fabs(mantissa);
    if (m >= 99.995) {
        decimals = 1;
    } else if (m >= 9.9995) {
        decimals = 2;
    }
    if (m >= 999.95 && group < 6) {
        ++group;
        mantissa /= 1000.0;
        decimals = 3;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.*f%s%s", decimals, mantissa, kPrefixes[group], unit);
    return PointDecimal(text);
}

std::vector<std::string> MeasurementLines(const ChannelMeasurements& m, int channel) {
    return MeasurementLinesTitled(
        m, "CH" + std::to_string(channel + 1), [](double v) { return FormatMeasurement(v, "V"); },
        Tr("Vpp"));
}

std::vector<std::string> MeasurementLinesTitled(const ChannelMeasurements& m,
                                                const std::string& title,
                                                const std::function<std::string(double)>& amplitude,
                                                const std::string& peakToPeakName) {
    std::vector<std::string> lines;
    if (!m.haveSamples) return lines;
    // The names go through the window's language; the figures keep their
    // decimal point, as saved pictures carry them.
    lines.push_back(title + (m.clipped ? " " + Tr("clipped") : ""));
    lines.push_back(peakToPeakName + " " + amplitude(m.PeakToPeakVolts()) + "  " + Tr("Max") + " " +
                    amplitude(m.MaxVolts()) + "  " + Tr("Min") + " " + amplitude(m.MinVolts()));
    lines.push_back(Tr("RMS") + " " + amplitude(m.RmsVolts()) + "  " + Tr("Mean") + " " +
                    amplitude(m.MeanVolts()));
    lines.push_back(Tr("Freq") + " " + FormatMeasurement(m.frequencyHz, "Hz") + "  " +
                    Tr("Period") + " " + FormatMeasurement(m.periodSeconds, "s"));
    std::string duty = kNotMeasured;
    if (m.dutyPercent) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f%%", *m.dutyPercent);
        duty = PointDecimal(text);
    }
    lines.push_back(Tr("Duty") + " " + duty + "  " + Tr("Rise") + " " +
                    FormatMeasurement(m.riseSeconds, "s") + "  " + Tr("Fall") + " " +
                    FormatMeasurement(m.fallSeconds, "s"));
    return lines;
}

std::string PhaseLine(const ChannelPhase& p) {
    std::string degrees = kNotMeasured;
    if (p.degrees) {
        char text[24];
        // Rounded first, so a hair below zero reads 0.0, not -0.0.
        double shown = std::round(*p.degrees * 10.0) / 10.0;
        if (shown == 0.0) shown = 0.0;
        std::snprintf(text, sizeof text, "%.1f\xC2\xB0", shown);
        degrees = PointDecimal(text);
    }
    return "Phase A\xE2\x86\x92"
           "B " +
           degrees +
           "  Delay A\xE2\x86\x92"
           "B " +
           FormatMeasurement(p.delaySeconds, "s");
}

std::string MeasurementCsvHeader() {
    std::string out = "local_time,frame";
    for (const char* ch : {"ch1", "ch2"}) {
        for (const char* column : {"max_V", "min_V", "pp_V", "mean_V", "rms_V", "freq_Hz",
                                   "period_s", "duty_pct", "rise_s", "fall_s", "clipped"}) {
            out += std::string(",") + ch + "_" + column;
        }
    }
    return out + ",phase_deg,delay_s\n";
}

void AppendMeasurementCsvRow(std::string& out, const std::string& localTime, long frameNumber,
                             const FrameMeasurements& m) {
    out += localTime;
    out += ',';
    out += std::to_string(frameNumber);
    AppendMeasurementFields(out, m.channel[0]);
    AppendMeasurementFields(out, m.channel[1]);
    AppendField(out, m.phase.degrees, "%.3f");
    AppendField(out, m.phase.delaySeconds, "%.6g");
    out += '\n';
}

std::string PeakCsvHeaderColumns() {
    return ",ch1_peak_Hz,ch1_peak_dBV,ch2_peak_Hz,ch2_peak_dBV";
}

void AppendPeakCsvFields(std::string& out, const FrameMeasurements& m) {
    AppendPeakFields(out, m.channel[0]);
    AppendPeakFields(out, m.channel[1]);
}

}  // namespace Varnel
