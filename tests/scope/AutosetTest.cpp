// Autoset's search against the simulated board: outside signals the panel
// knows nothing about, each frame taken with the panel the search asked for.
#include "scope/Autoset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BoardModel.h"
#include "protocol/BoardSetup.h"
#include "protocol/Commands.h"
#include "protocol/FrameAssembler.h"

namespace Varnel {
namespace {

using Sim::InputSignal;
using Sim::Waveform;

// The board with the panel's commands applied to it, one frame per request.
class FakeBoard {
public:
    FakeBoard(const PanelState& start, std::optional<InputSignal> in1,
              std::optional<InputSignal> in2, int noise) {
        m_model.SetInput(0, in1);
        m_model.SetInput(1, in2);
        m_model.SetNoise(noise);
        BoardSetup setup = BoardSetupOf(start);
        for (const std::string& c : InitializationCommands(setup)) Send(c);
        m_panel = start;
    }
    void Show(const PanelState& panel) {
        for (const std::string& c : PanelChangeCommands(m_panel, panel)) Send(c);
        m_panel = panel;
    }
    DecodedFrame Frame() {
        std::vector<std::uint8_t> bytes;
        m_model.BuildFrame(bytes);
        FrameAssembler assembler;
        DecodedFrame frame;
        EXPECT_EQ(assembler.Append(bytes.data(), bytes.size()), FrameAssembler::Status::FrameReady);
        assembler.TakeFrame(frame);
        return frame;
    }
    const Sim::BoardModel& Model() const { return m_model; }
    const std::vector<std::string>& Sent() const { return m_sent; }

private:
    void Send(const std::string& c) {
        EXPECT_TRUE(m_model.Apply(c)) << c;
        m_sent.push_back(c);
    }
    Sim::BoardModel m_model{7};
    PanelState m_panel;
    std::vector<std::string> m_sent;
};

struct Outcome {
    AutosetStep step;
    int frames = 0;
};

Outcome RunAutoset(FakeBoard& board, const PanelState& start) {
    Autoset autoset(start);
    AutosetStep step = autoset.Begin();
    while (step.kind == AutosetStep::Kind::Measure) {
        board.Show(step.panel);
        step = autoset.Feed(board.Frame());
        if (autoset.FramesUsed() > Autoset::kMaxFrames) break;
    }
    board.Show(step.panel);
    return {step, autoset.FramesUsed()};
}

struct Case {
    const char* name;
    std::optional<InputSignal> in1, in2;
    int noise;
    // Expected: a failure, or the scales, the sweep, the source and the level
    // (counts, within `levelSlack`), and the most frames it may take.
    std::optional<AutosetFailure> failure;
    std::array<int, 2> scale;
    int sweep, source, level, levelSlack, maxFrames;
};

// Ranges by the rule (largest V/div at which the swing spans 3 divisions,
// inside 4.8 divisions of the middle): 2 Vpp -> 0.4V (5 div), 4 Vpp -> 0.8V
// (5 div), 0.1 Vpp -> 0.2V (0.5 div: nothing smaller), 30 Vpp -> 4.8V (6.25
// div), 1 Vpp at 1.5 V offset -> 0.8V (2 V must stay inside 4.8 div).
// Sweeps: the fastest with 2 periods in ten divisions: 1 kHz -> 0.25 mSec/div
// (2.5), 250 Hz -> 1 mSec/div (2.5), 5 kHz -> 62.5 uSec/div (3.1), 100 Hz ->
// 4 mSec/div (4), 300 Hz -> 1 mSec/div (3). Levels: the middle of the swing
// in counts at the chosen range (409.6 / V per div counts per volt).
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"Sine",
         InputSignal{Waveform::Sine, 1000, 1.0, 0},
         std::nullopt,
         3,
         std::nullopt,
         {6, 0},
         2,
         0,
         0,
         10,
         3},
        {"Square",
         InputSignal{Waveform::Square, 250, 2.0, 0},
         std::nullopt,
         3,
         std::nullopt,
         {5, 0},
         3,
         0,
         0,
         10,
         3},
        {"Small",
         InputSignal{Waveform::Sine, 5000, 0.05, 0},
         std::nullopt,
         3,
         std::nullopt,
         {7, 0},
         1,
         0,
         0,
         10,
         4},
        {"Large",
         InputSignal{Waveform::Triangle, 100, 15.0, 0},
         std::nullopt,
         3,
         std::nullopt,
         {0, 0},
         4,
         0,
         0,
         10,
         4},
        {"OnADcOffset",
         InputSignal{Waveform::Sine, 1000, 0.5, 1.5},
         std::nullopt,
         3,
         std::nullopt,
         {5, 0},
         2,
         0,
         768,
         12,
         3},
        {"TwoChannelsTheLargerSyncs",
         InputSignal{Waveform::Sine, 1000, 0.5, 0},
         InputSignal{Waveform::Square, 300, 2.0, 0},
         3,
         std::nullopt,
         {7, 5},
         3,
         1,
         0,
         10,
         3},
        {"OnChannelTwoAlone",
         std::nullopt,
         InputSignal{Waveform::Sine, 1000, 1.0, 0},
         3,
         std::nullopt,
         {0, 6},
         2,
         1,
         0,
         10,
         3},
        {"DcOnly",
         InputSignal{Waveform::Dc, 1, 1.0, 0},
         std::nullopt,
         3,
         AutosetFailure::NoSignal,
         {},
         0,
         0,
         0,
         0,
         4},
        {"NoiseOnly", std::nullopt, std::nullopt, 40, AutosetFailure::NoSignal, {}, 0, 0, 0, 0, 4},
        {"NothingAtAll",
         std::nullopt,
         std::nullopt,
         3,
         AutosetFailure::NoSignal,
         {},
         0,
         0,
         0,
         0,
         4},
        {"TooLarge",
         InputSignal{Waveform::Sine, 1000, 30.0, 0},
         std::nullopt,
         3,
         AutosetFailure::Clipped,
         {},
         0,
         0,
         0,
         0,
         1},
        {"TooSlow",
         InputSignal{Waveform::Sine, 2, 1.0, 0},
         std::nullopt,
         3,
         AutosetFailure::TooSlow,
         {},
         0,
         0,
         0,
         0,
         5},
    };
    return cases;
}

// A panel far from any answer: smallest ranges, the fastest sweep, Ch2 Fall
// at a high level, a generator on, probes and boxes set.
PanelState Unusual() {
    PanelState p = PanelState::Defaults();
    p.scale = {7, 7};
    p.sweep = 1;
    p.syncSource = 1;
    p.syncPolarity = 1;
    p.syncPosition = 3000;
    p.syncLevel = 1500;
    p.probe = {1, 0};
    p.fft = {true, false};
    p.genWave = {1, 6};
    p.genFreq = {"440", "2000"};
    p.genAmpl = {120, 30};
    p.genVolts = {1.2, 0.3};
    return p;
}

class AutosetCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AutosetCases, FindsThePanelOrSaysWhyNot) {
    const Case& c = Cases()[GetParam()];
    for (const PanelState& start : {PanelState::StartUp(), Unusual()}) {
        FakeBoard board(start, c.in1, c.in2, c.noise);
        const Outcome out = RunAutoset(board, start);
        EXPECT_LE(out.frames, c.maxFrames);
        RecordProperty(
            std::string("frames_") + (start == PanelState::StartUp() ? "startup" : "unusual"),
            out.frames);
        const PanelState& p = out.step.panel;
        if (c.failure) {
            ASSERT_EQ(out.step.kind, AutosetStep::Kind::Failed);
            EXPECT_EQ(out.step.failure, *c.failure);
            EXPECT_EQ(p, start);  // left as it was, the board too
            EXPECT_EQ(board.Model().Range(0), start.scale[0]);
            EXPECT_EQ(board.Model().Range(1), start.scale[1]);
            EXPECT_EQ(board.Model().Sweep(), start.sweep);
            EXPECT_EQ(board.Model().Sync().level, start.syncLevel);
            continue;
        }
        ASSERT_EQ(out.step.kind, AutosetStep::Kind::Done);
        // A channel without a signal keeps the scale it had.
        std::array<int, 2> want = c.scale;
        if (!c.in1) want[0] = start.scale[0];
        if (!c.in2) want[1] = start.scale[1];
        EXPECT_EQ(p.scale, want);
        EXPECT_EQ(p.sweep, c.sweep);
        EXPECT_EQ(p.syncSource, c.source);
        EXPECT_EQ(p.syncPolarity, 0);
        EXPECT_EQ(p.syncPosition, PanelState::Defaults().syncPosition);
        EXPECT_NEAR(p.syncLevel, c.level, c.levelSlack);
        // Nothing but scales, sweep and sync moved.
        PanelState rest = p;
        rest.scale = start.scale;
        rest.sweep = start.sweep;
        rest.syncSource = start.syncSource;
        rest.syncPolarity = start.syncPolarity;
        rest.syncPosition = start.syncPosition;
        rest.syncLevel = start.syncLevel;
        EXPECT_EQ(rest, start);
        // The board was told exactly what the panel shows.
        EXPECT_EQ(board.Model().Range(0), p.scale[0]);
        EXPECT_EQ(board.Model().Range(1), p.scale[1]);
        EXPECT_EQ(board.Model().Sweep(), p.sweep);
        EXPECT_EQ(board.Model().Sync().source, p.syncSource);
        EXPECT_EQ(board.Model().Sync().level, p.syncLevel);
        for (const std::string& sent : board.Sent()) EXPECT_NE(sent.substr(0, 2), "%G") << sent;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, AutosetCases, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const auto& info) { return std::string(Cases()[info.param].name); });

// A frame at the chosen panel shows what the rule promises: the swing within
// 3 to 8 divisions and unclipped, 2 to 10 periods, and triggered at the marker.
TEST(AutosetTest, TheChosenPanelShowsTheSignalAsPromised) {
    const InputSignal in{Waveform::Sine, 1700, 0.7, 0.3};
    FakeBoard board(PanelState::StartUp(), in, std::nullopt, 3);
    const Outcome out = RunAutoset(board, PanelState::StartUp());
    ASSERT_EQ(out.step.kind, AutosetStep::Kind::Done);
    const DecodedFrame frame = board.Frame();
    const FrameMeasurements m = MeasureFrame(frame.channel1, frame.channel2, frame.header);
    const double perDiv = ScaleTable[out.step.panel.scale[0]] / 5.0 / 1000.0;
    EXPECT_FALSE(m.channel[0].clipped);
    EXPECT_GE(m.channel[0].PeakToPeakVolts() / perDiv, 3.0);
    EXPECT_LE(m.channel[0].PeakToPeakVolts() / perDiv, 8.0);
    ASSERT_TRUE(m.channel[0].periodSeconds);
    const double window = frame.header.Points() * frame.header.SampleInterval() * 1e-6;
    EXPECT_GE(window / *m.channel[0].periodSeconds, 1.6);  // the board's fastest sweep is short
    EXPECT_LE(window / *m.channel[0].periodSeconds, 10.0);
    EXPECT_GE(frame.header.SyncPos(), 0) << "the board found the level on the signal";
}

// Undo puts the board back with the same commands the panel sends.
TEST(AutosetTest, TheCommandsBackRestoreThePanel) {
    const PanelState start = Unusual();
    FakeBoard board(start, InputSignal{Waveform::Square, 250, 2.0, 0}, std::nullopt, 3);
    const Outcome out = RunAutoset(board, start);
    ASSERT_EQ(out.step.kind, AutosetStep::Kind::Done);
    const std::vector<std::string> back = PanelChangeCommands(out.step.panel, start);
    EXPECT_EQ(back, (std::vector<std::string>{"%X7\r", "%H1\r", "%S11 1500 1500\r"}));
    board.Show(start);
    EXPECT_EQ(board.Model().Range(0), 7);
    EXPECT_EQ(board.Model().Sweep(), 1);
    EXPECT_EQ(board.Model().Sync().polarity, 1);
    EXPECT_TRUE(PanelChangeCommands(start, start).empty());
}

TEST(AutosetTest, RangesAndSweepsByTheRule) {
    // {min V, max V, range}: 3 divisions at the largest V/div, 4.8 from the middle.
    const struct {
        double lo, hi;
        int range;
    } ranges[] = {{-1, 1, 6}, {-2, 2, 5},     {-0.05, 0.05, 7}, {-15, 15, 0},     {1, 2, 5},
                  {-5, 5, 2}, {-0.3, 0.3, 7}, {-0.7, 0.7, 6},   {-0.31, 0.31, 7}, {-30, 30, 0}};
    for (const auto& r : ranges)
        EXPECT_EQ(AutosetRange(r.lo, r.hi), r.range) << r.lo << " " << r.hi;
    const struct {
        double hz;
        int sweep;
    } sweeps[] = {{40000, 1}, {3200, 1}, {3100, 2}, {800, 2}, {799, 3},
                  {200, 3},   {150, 4},  {50, 4},   {49, 5},  {1, 5}};
    for (const auto& s : sweeps) EXPECT_EQ(AutosetSweep(s.hz), s.sweep) << s.hz;
}

TEST(AutosetTest, SaysWhatItChoseInTheSelectorsWords) {
    PanelState p;
    p.scale = {6, 0};
    p.sweep = 2;
    p.syncSource = 0;
    p.syncPolarity = 0;
    p.syncLevel = 12;
    EXPECT_EQ(AutosetSummary(p),
              "Ch1 0.4V, Ch2 4.8V, Sweep 0.25 mSec/div, Sync Ch1 Rise, level 12");
    p.scale = {7, 3};
    p.sweep = 5;
    p.syncSource = 1;
    p.syncPolarity = 1;
    p.syncLevel = -340;
    EXPECT_EQ(AutosetSummary(p),
              "Ch1 0.2V, Ch2 2.4V, Sweep 16 mSec/div, Sync Ch2 Fall, level -340");
    EXPECT_STREQ(AutosetFailureText(AutosetFailure::NoSignal), "No signal on either channel");
    EXPECT_STREQ(AutosetFailureText(AutosetFailure::TooSlow),
                 "Signal slower than the slowest sweep");
    EXPECT_STREQ(AutosetFailureText(AutosetFailure::Clipped),
                 "Signal clipped at the largest range");
}

}  // namespace
}  // namespace Varnel
