// varnel-cli's Autoset on a fake line that plays the simulated board, with a
// fake clock: each step's commands reach the board before the frame it takes.
#include "cli/Autoset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "BoardModel.h"

namespace Varnel::Cli {
namespace {

using Clock = FrameSource::Clock;

// Answers the first `answers` frame requests with the board's frame, then
// falls silent; every other command goes to the board.
struct BoardLine final : SerialLink {
    Sim::BoardModel board{5};
    int answers = 1000;
    int requests = 0;
    Clock::time_point now{};
    std::deque<std::uint8_t> driver;
    std::vector<std::string> commands;
    std::string partial;

    bool IsOpen() const override { return true; }
    bool DeviceGone() const override { return false; }
    int ReadAvailable(std::uint8_t* buffer, int count) override {
        const auto n = std::min(driver.size(), static_cast<std::size_t>(count));
        std::copy_n(driver.begin(), n, buffer);
        driver.erase(driver.begin(), driver.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
    int Write(const std::uint8_t* buffer, int count) override {
        for (int i = 0; i < count; ++i) {
            partial.push_back(static_cast<char>(buffer[i]));
            if (buffer[i] != '\r') continue;
            commands.push_back(partial);
            if (partial == "%z\r") {
                if (requests++ < answers) {
                    std::vector<std::uint8_t> frame;
                    board.BuildFrame(frame);
                    driver.insert(driver.end(), frame.begin(), frame.end());
                }
            } else {
                EXPECT_TRUE(board.Apply(partial)) << partial;
            }
            partial.clear();
        }
        return count;
    }
    void PurgeInput() override { driver.clear(); }
};

struct Fixture {
    BoardLine line;
    FrameSource source{line, CaptureLimits{}, [this] { return line.now; },
                       [this](Clock::duration d) { line.now += d; }};
    std::atomic<bool> stop{false};
};

TEST(AutosetRun, EachFrameFollowsTheCommandsOfItsStep) {
    Fixture f;
    f.line.board.SetInput(0, Sim::InputSignal{Sim::Waveform::Square, 250, 2.0, 0});
    const AutosetRun run = RunAutoset(f.source, PanelState::StartUp(), f.stop);
    ASSERT_EQ(run.end, AutosetRun::End::Done);
    EXPECT_EQ(run.frames, 2);
    EXPECT_EQ(f.line.requests, 2);  // no frame of an earlier panel was taken
    EXPECT_EQ(f.line.board.Range(0), 5);
    EXPECT_EQ(f.line.board.Sweep(), 3);
    // The board's state before is unknown: the first panel goes out whole.
    ASSERT_GE(f.line.commands.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(f.line.commands.begin(), f.line.commands.begin() + 5),
              (std::vector<std::string>{"%X0\r", "%Y0\r", "%H3\r", "%S00   25   50\r", "%z\r"}));
}

TEST(AutosetRun, ABoardThatFallsSilentGetsThePanelBack) {
    Fixture f;
    f.line.board.SetInput(0, Sim::InputSignal{Sim::Waveform::Sine, 5000, 0.05, 0});
    f.line.answers = 1;  // the small signal needs a second look, which never comes
    PanelState start = PanelState::Defaults();
    start.scale = {3, 4};
    start.syncLevel = -700;
    const AutosetRun run = RunAutoset(f.source, start, f.stop);
    ASSERT_EQ(run.end, AutosetRun::End::NoAnswer);
    EXPECT_EQ(run.step.panel, start);
    EXPECT_EQ(f.line.board.Range(0), 3);
    EXPECT_EQ(f.line.board.Range(1), 4);
    EXPECT_EQ(f.line.board.Sweep(), 1);
    EXPECT_EQ(f.line.board.Sync().level, -700);
    // It gave up after the limit's silence, not at once.
    EXPECT_GE(f.line.now - Clock::time_point{}, CaptureLimits{}.giveUpAfter);
}

}  // namespace
}  // namespace Varnel::Cli
