#include "scope/Autoset.h"

#include <algorithm>
#include <cmath>

#include "protocol/BoardSetup.h"
#include "protocol/Commands.h"
#include "protocol/SelectorWords.h"
#include "text/Translate.h"

namespace Varnel {

namespace {

constexpr int kLargestRange = 0;   // "4.8V"
constexpr int kSmallestRange = 7;  // "0.2V"
constexpr int kFirstSweep = 3;     // "1 mSec/div": 5 us samples catch 40 kHz, 10 ms catch 200 Hz
constexpr int kSlowestSweep = 5;   // "16 mSec/div"
constexpr int kDefaultsPosition = 50;

// A swing of fewer counts than this is the converter's own noise (a few counts
// either way) or too small to measure: look again on a smaller range.
constexpr int kSeenCounts = 16;
// A signal's counts follow the range it is taken at; noise from the converter
// keeps its counts whatever the range. A swing that moves by less than a third
// of what the range change predicts is noise.
constexpr double kFollowsRange = 3.0;
// How close to the plot's edges (5 divisions from the middle) a signal may come.
constexpr double kEdgeDivisions = 4.8;
constexpr double kLeastDivisions = 3.0;
constexpr double kLeastPeriods = 2.0;

double VoltsPerDivision(int range) {
    return ScaleTable[static_cast<std::size_t>(range)] / 5.0 / 1000.0;
}

// 4096 counts span ten divisions.
double CountsPerVolt(int range) {
    return 409.6 / VoltsPerDivision(range);
}

}  // namespace

// The reasons are the catalog's keys, translated where they are shown.
constexpr const char* kFailureNoSignal = TrKey("No signal on either channel");
constexpr const char* kFailureTooSlow = TrKey("Signal slower than the slowest sweep");
constexpr const char* kFailureClipped = TrKey("Signal clipped at the largest range");

const char* AutosetFailureText(AutosetFailure failure) {
    switch (failure) {
        case AutosetFailure::NoSignal:
            return kFailureNoSignal;
        case AutosetFailure::TooSlow:
            return kFailureTooSlow;
        case AutosetFailure::Clipped:
            return kFailureClipped;
    }
    return "";
}

int AutosetRange(double minVolts, double maxVolts) {
    const double edge = std::max(std::fabs(minVolts), std::fabs(maxVolts));
    int inside = kLargestRange;
    for (int r = kLargestRange; r <= kSmallestRange; ++r) {
        const double perDiv = VoltsPerDivision(r);
        if (edge > kEdgeDivisions * perDiv) break;  // smaller ranges only cut off more
        inside = r;
        if ((maxVolts - minVolts) / perDiv >= kLeastDivisions) return r;
    }
    return inside;
}

int AutosetSweep(double frequencyHz) {
    for (int s = 1; s <= kSlowestSweep; ++s) {
        if (10.0 * kSweepSecondsPerDivision[static_cast<std::size_t>(s)] * frequencyHz >=
            kLeastPeriods)
            return s;
    }
    return kSlowestSweep;
}

Autoset::Autoset(const PanelState& start) : m_original(start), m_asked(start) {
    m_candidate = start.scope;
    // With both traces hidden there is nothing to decide by; look at both.
    if (!m_candidate[0] && !m_candidate[1]) m_candidate = {true, true};
}

AutosetStep Autoset::Begin() {
    m_asked = m_original;
    for (int ch = 0; ch < 2; ++ch)
        if (m_candidate[ch]) m_asked.scale[ch] = kLargestRange;
    m_asked.sweep = kFirstSweep;
    return {AutosetStep::Kind::Measure, m_asked, {}};
}

AutosetStep Autoset::Feed(const DecodedFrame& frame) {
    ++m_frames;
    const FrameMeasurements fm =
        MeasureFrame(frame.channel1, frame.channel2, frame.header, {}, {false, false});
    PanelState next = m_asked;
    std::array<bool, 2> signal{false, false};
    bool lookAgain = false;  // some channel's size is not known yet

    for (int ch = 0; ch < 2; ++ch) {
        if (!m_candidate[ch] || m_noSignal[ch]) continue;
        const ChannelMeasurements& m = fm.channel[ch];
        const int range = m_asked.scale[ch];
        if (!m.haveSamples) {
            m_noSignal[ch] = true;
            continue;
        }
        if (m.clipped) {
            if (range == kLargestRange)
                return {AutosetStep::Kind::Failed, m_original, AutosetFailure::Clipped};
            next.scale[ch] = kLargestRange;
            lookAgain = true;
            m_seen[ch].reset();
            continue;
        }
        const Seen seen{range, m.peakToPeakCounts, m.PeakToPeakVolts()};
        // Taken before on a larger range: a signal grows by the ratio of the
        // ranges, the converter's noise does not.
        if (m_seen[ch] && m_seen[ch]->range < range &&
            m_seen[ch]->peakToPeakCounts >= kSeenCounts) {
            const double predicted = m_seen[ch]->peakToPeakVolts * CountsPerVolt(range);
            if (seen.peakToPeakCounts * kFollowsRange < predicted) {
                m_noSignal[ch] = true;
                continue;
            }
        }
        m_seen[ch] = seen;
        if (m.peakToPeakCounts < kSeenCounts) {
            // Look again on the smallest range that keeps it inside the plot
            // (a small swing may sit on a large level); when that is this
            // range, there is nothing here but a level and noise.
            const int inside = AutosetRange(m.MinVolts(), m.MaxVolts());
            if (inside <= range) {
                m_noSignal[ch] = true;
            } else {
                next.scale[ch] = inside;
                lookAgain = true;
            }
            continue;
        }
        signal[ch] = true;
        next.scale[ch] = AutosetRange(m.MinVolts(), m.MaxVolts());
    }

    if (!signal[0] && !signal[1] && !lookAgain)
        return {AutosetStep::Kind::Failed, m_original, AutosetFailure::NoSignal};

    // The sync source: the larger of the signals with a period.
    int source = -1;
    for (int ch = 0; ch < 2; ++ch) {
        if (!signal[ch] || !fm.channel[ch].frequencyHz) continue;
        if (source < 0 || fm.channel[ch].PeakToPeakVolts() > fm.channel[source].PeakToPeakVolts())
            source = ch;
    }
    if (source >= 0) {
        const ChannelMeasurements& m = fm.channel[source];
        next.sweep = AutosetSweep(*m.frequencyHz);
        next.syncSource = source;
        next.syncPolarity = 0;
        next.syncPosition = kDefaultsPosition;
        const double middle = 0.5 * (m.MaxVolts() + m.MinVolts());
        const long level = std::lround(middle * CountsPerVolt(next.scale[source]));
        next.syncLevel = static_cast<int>(std::clamp(level, -2000L, 2000L));
    } else if (!lookAgain) {
        if (m_asked.sweep == kSlowestSweep)
            return {AutosetStep::Kind::Failed, m_original, AutosetFailure::TooSlow};
        next.sweep = kSlowestSweep;
    }

    // Settled: the frame was taken with the scales and the sweep it asks for.
    const bool settled =
        !lookAgain && source >= 0 && next.scale == m_asked.scale && next.sweep == m_asked.sweep;
    if (settled || (m_frames >= kMaxFrames && source >= 0 && !lookAgain)) {
        for (int ch = 0; ch < 2; ++ch)
            if (!signal[ch]) next.scale[ch] = m_original.scale[ch];
        return {AutosetStep::Kind::Done, next, {}};
    }
    if (m_frames >= kMaxFrames)
        return {AutosetStep::Kind::Failed, m_original,
                source < 0 && !lookAgain ? AutosetFailure::TooSlow : AutosetFailure::NoSignal};
    m_asked = next;
    return {AutosetStep::Kind::Measure, m_asked, {}};
}

std::vector<std::string> PanelChangeCommands(const PanelState& from, const PanelState& to) {
    const BoardSetup a = BoardSetupOf(from);
    const BoardSetup b = BoardSetupOf(to);
    std::vector<std::string> out;
    if (b.scale1 >= 0 && b.scale1 != a.scale1) out.push_back(FormatScaleCommand(0, b.scale1));
    if (b.scale2 >= 0 && b.scale2 != a.scale2) out.push_back(FormatScaleCommand(1, b.scale2));
    if (b.sweep >= 0 && b.sweep != a.sweep) out.push_back(FormatSweepCommand(b.sweep));
    if (b.syncSource != a.syncSource || b.syncPolarity != a.syncPolarity ||
        b.syncPosition != a.syncPosition || b.syncLevel != a.syncLevel || b.xyMode != a.xyMode)
        out.push_back(
            FormatSyncCommand(b.syncSource, b.syncPolarity, b.syncPosition, b.syncLevel, b.xyMode));
    return out;
}

std::string AutosetSummary(const PanelState& p) {
    auto word = [](const auto& table, int n) -> std::string {
        return n >= 0 && n < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(n)]
                                                            : "?";
    };
    return Fill(Tr("Ch1 %s, Ch2 %s, Sweep %s, Sync Ch%s %s, level %s"),
                {word(kScaleWords, p.scale[0]), word(kScaleWords, p.scale[1]),
                 word(kSweepWords, p.sweep), std::to_string(p.syncSource + 1),
                 p.syncPolarity == 0 ? Tr("Rise") : Tr("Fall"), std::to_string(p.syncLevel)});
}

}  // namespace Varnel
