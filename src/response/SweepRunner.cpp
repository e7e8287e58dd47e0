#include "response/SweepRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/ToneFit.h"
#include "protocol/Commands.h"

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSineWave = 1;
// A sample at either end of the converter's range: the signal went past it.
constexpr int kClipLow = -2048;
constexpr int kClipHigh = 2047;
// Below this peak (counts, on the most sensitive range) the component is
// within a few counts of the board's noise: there is no signal to measure.
constexpr double kMinSignalCounts = 6.0;
// A range is changed for a more sensitive one only when the signal uses less
// than this share of it: each change costs a frame.
constexpr double kRangeTooLarge = 0.25;
// A clipped channel's peak is unknown; look for a range this much larger.
constexpr double kClippedPeakGuess = 2.5;

std::string ChannelName(int channel) {
    return "channel " + std::to_string(channel + 1);
}

std::string FrequencyText(double hz) {
    char text[48];
    if (hz >= 1000.0)
        std::snprintf(text, sizeof text, "%.4g kHz", hz / 1000.0);
    else
        std::snprintf(text, sizeof text, "%.4g Hz", hz);
    return text;
}

struct ChannelLook {
    bool clipped = false;
    double peakVolts = 0.0;  // largest excursion from zero
    double usedShare = 0.0;  // of the range's full scale
    std::optional<ToneComponent> tone;
    double voltsPerCount = 0.0;
};

ChannelLook Look(const std::vector<std::int16_t>& samples, std::uint32_t uvPerCount, double dt,
                 double hz) {
    ChannelLook look;
    look.voltsPerCount = uvPerCount * 1e-6;
    int largest = 0;
    for (const std::int16_t s : samples) {
        if (s <= kClipLow || s >= kClipHigh) look.clipped = true;
        largest = std::max(largest, std::abs(static_cast<int>(s)));
    }
    look.peakVolts = largest * look.voltsPerCount;
    look.usedShare = largest / kFullScaleCounts;
    look.tone = FitTone(samples.data(), samples.size(), dt, hz);
    return look;
}

int ValidRange(std::uint32_t fromHeader) {
    return fromHeader <= static_cast<std::uint32_t>(kMostSensitiveRange)
               ? static_cast<int>(fromHeader)
               : kLeastSensitiveRange;
}

}  // namespace

FrameJudgement JudgeFrame(const DecodedFrame& frame, double hz, int sweep, int reference,
                          bool mayRetake) {
    FrameJudgement j;
    j.sweep = sweep;
    // The ranges the frame was taken at, whoever set them.
    j.range = {ValidRange(frame.header.Range1()), ValidRange(frame.header.Range2())};
    j.point.frequencyHz = hz;

    const double dt = frame.header.SampleInterval() * 1e-6;
    const std::size_t n = std::min(frame.channel1.size(), frame.channel2.size());
    const std::array<ChannelLook, 2> look = {
        Look(frame.channel1, frame.header.UvPerCnt1(), dt, hz),
        Look(frame.channel2, frame.header.UvPerCnt2(), dt, hz)};

    // The time base first: at the wrong one no range choice means anything.
    const double periods = static_cast<double>(n) * dt * hz;
    const double samplesPerPeriod = dt > 0.0 ? 1.0 / (dt * hz) : 0.0;
    std::array<int, 2> wanted = j.range;
    int wantedSweep = sweep;
    if (periods < kMinPeriodsPerFrame && sweep < kSlowestSweep) {
        wantedSweep = sweep + 1;
    } else if (samplesPerPeriod < kMinSamplesPerPeriod && sweep > kFastestSweep) {
        wantedSweep = sweep - 1;
    }
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelLook& c = look[ch];
        if (c.clipped) {
            wanted[ch] = std::min(ChooseRange(c.peakVolts * kClippedPeakGuess),
                                  std::max(kLeastSensitiveRange, j.range[ch] - 1));
        } else if (c.usedShare < kRangeTooLarge) {
            wanted[ch] = std::max(j.range[ch], ChooseRange(c.peakVolts));
        }
    }
    if (mayRetake && (wantedSweep != sweep || wanted != j.range)) {
        j.retake = true;
        j.sweep = wantedSweep;
        j.range = wanted;
        return j;
    }

    ResponsePoint& p = j.point;
    for (int ch = 0; ch < 2; ++ch) {
        if (look[ch].tone) p.peakVolts[ch] = look[ch].tone->amplitude * look[ch].voltsPerCount;
    }
    if (!look[0].tone || !look[1].tone) {
        p.reason =
            periods < 1.0 ? "fewer than one period in the frame" : "too few samples per period";
        return j;
    }
    // The reference first: without an input no output means anything.
    for (const int ch : {reference, 1 - reference}) {
        if (look[ch].clipped) {
            p.reason = ChannelName(ch) + " clipped";
            return j;
        }
        if (look[ch].tone->amplitude < kMinSignalCounts) {
            p.reason = "no signal on " + ChannelName(ch);
            return j;
        }
        if (look[ch].tone->residualRms > look[ch].tone->amplitude) {
            p.reason = ChannelName(ch) + " is not periodic at " + FrequencyText(hz);
            return j;
        }
    }
    const int other = 1 - reference;
    p.valid = true;
    p.gainDb = 20.0 * std::log10(p.peakVolts[other] / p.peakVolts[reference]);
    p.phaseDeg =
        WrapDegrees((look[other].tone->phaseRad - look[reference].tone->phaseRad) * 180.0 / kPi);
    return j;
}

SweepRunner::SweepRunner(SweepCommands& commands, SweepRequest request, SweepRestore restore)
    : m_commands(commands), m_request(request), m_restore(std::move(restore)) {}

bool SweepRunner::Start(Clock::time_point now) {
    m_plan = PlanSweep(m_request);
    if (!m_plan.Ok()) {
        m_message = m_plan.error;
        return false;
    }
    m_points.clear();
    m_points.reserve(m_plan.frequenciesHz.size());
    m_state = State::Running;
    m_message.clear();
    m_startedAt = now;
    // Both channels start where the generator's own amplitude fits: the
    // input sees it, and a circuit's output is rarely much larger.
    const int range = ChooseRange(m_request.amplitudeSlider / 100.0);
    SendRanges({range, range});
    BeginPoint(now);
    return true;
}

void SweepRunner::SendRanges(const std::array<int, 2>& range) {
    for (int ch = 0; ch < 2; ++ch) {
        if (range[ch] == m_range[ch]) continue;
        m_commands.Send(FormatScaleCommand(ch, range[ch]));
        m_range[ch] = range[ch];
    }
}

void SweepRunner::BeginPoint(Clock::time_point now) {
    const double hz = m_plan.frequenciesHz[m_points.size()];
    const int sweep = ChooseSweep(hz);
    if (sweep != m_sweep) {
        m_commands.Send(FormatSweepCommand(sweep));
        m_sweep = sweep;
    }
    m_commands.SendGenerator(FormatSigGenCommand(0, kSineWave, hz, m_request.amplitudeSlider));
    m_framesThisPoint = 0;
    m_lastActivity = now;
}

bool SweepRunner::OnFrame(const DecodedFrame& frame, Clock::time_point now) {
    if (m_state != State::Running) return false;
    m_lastActivity = now;
    ++m_framesThisPoint;
    const double hz = m_plan.frequenciesHz[m_points.size()];
    const FrameJudgement j =
        JudgeFrame(frame, hz, m_sweep, m_request.reference, m_framesThisPoint < kMaxFramesPerPoint);
    // What the frame says the board holds, whatever we last sent.
    m_range = {ValidRange(frame.header.Range1()), ValidRange(frame.header.Range2())};
    if (j.retake) {
        SendRanges(j.range);
        if (j.sweep != m_sweep) {
            m_commands.Send(FormatSweepCommand(j.sweep));
            m_sweep = j.sweep;
        }
        m_commands.RequestFrame();
        return false;
    }
    m_points.push_back(j.point);
    if (m_points.size() == m_plan.frequenciesHz.size()) {
        Restore();
        m_state = State::Finished;
        m_message = "Done: " + std::to_string(m_points.size()) + " points";
    } else {
        BeginPoint(now);
    }
    return true;
}

void SweepRunner::OnTick(Clock::time_point now) {
    if (m_state != State::Running || now - m_lastActivity < kNoFrameTimeout) return;
    // The line may still be there for the restore; if it is not, the caller
    // says so and the restore waits for it.
    Restore();
    Stop(State::Stopped, "The board stopped answering at " +
                             FrequencyText(m_plan.frequenciesHz[m_points.size()]) + ": " +
                             std::to_string(m_points.size()) + " of " +
                             std::to_string(m_plan.frequenciesHz.size()) + " points kept");
}

void SweepRunner::OnLineLost(const std::string& why) {
    if (m_state == State::Running) {
        Stop(State::Stopped, why + ": " + std::to_string(m_points.size()) + " of " +
                                 std::to_string(m_plan.frequenciesHz.size()) + " points kept");
        m_restorePending = true;
    } else if (m_state != State::Idle) {
        // A restore sent just before the line went may not have arrived.
        m_restorePending = true;
    }
}

void SweepRunner::OnLineBack() {
    if (m_restorePending) Restore();
}

void SweepRunner::Cancel() {
    if (m_state != State::Running) return;
    Restore();
    Stop(State::Cancelled, "Cancelled: " + std::to_string(m_points.size()) + " of " +
                               std::to_string(m_plan.frequenciesHz.size()) + " points kept");
}

void SweepRunner::Restore() {
    // Cleared first: a line lost while these go out marks it pending again.
    m_restorePending = false;
    for (const std::string& c : m_restore.commands) m_commands.Send(c);
    if (!m_restore.generator.empty()) m_commands.SendGenerator(m_restore.generator);
}

void SweepRunner::Stop(State state, const std::string& message) {
    m_state = state;
    m_message = message;
}

std::optional<SweepRunner::Clock::duration> SweepRunner::TimeLeft(Clock::time_point now) const {
    if (m_points.empty() || m_state != State::Running) return std::nullopt;
    const auto perPoint = (now - m_startedAt) / static_cast<long>(m_points.size());
    return perPoint * static_cast<long>(m_plan.frequenciesHz.size() - m_points.size());
}

}  // namespace Varnel
