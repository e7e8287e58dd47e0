// The acquisition cycle end to end: the real main window against the simulated
// board on a pseudo-terminal, driven tick by tick.
#include <algorithm>
#include <regex>

#include <wx/utils.h>

#include "app/LogLines.h"
#include "app/LogPace.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

using Sim::Fault;

// Adds to AppFixture a count of the frame requests that have reached the board. Four setup
// commands come before the first request, so as long as no control is moved, n requests make n + 4
// commands in all.
class Acquisition : public AppFixture {
protected:
    int Requests() const {
        // A snapshot of what has arrived so far. A command just written may still be on its way
        // through the pseudo-terminal, so the tests call WaitForCommands before they expect a
        // higher count.
        const auto cmds = m_board->Received();
        return static_cast<int>(std::count(cmds.begin(), cmds.end(), std::string("%z\r")));
    }
};

TEST_F(Acquisition, ConnectsAtStartAndEveryDecodedFrameIsFollowedByANewRequest) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    EXPECT_TRUE(app.Port().IsOpen());
    EXPECT_NE(app.LogText().Find("Auto-connected to COM200\n"), wxNOT_FOUND) << app.LogText();
    ASSERT_TRUE(WaitForCommands(5));
    EXPECT_EQ(m_board->Received().back(), "%z\r");
    EXPECT_TRUE(app.FramePending());

    ASSERT_TRUE(app.TickUntilFrame());
    const WaveformPanel& panel = app.Panel();
    ASSERT_FALSE(panel.Model().Samples(0).empty());
    EXPECT_EQ(panel.Model().Samples(0).size(), panel.Model().Header().Points());
    EXPECT_EQ(panel.Model().Samples(1).size(), panel.Model().Header().Points());
    // The next request follows the decoded frame.
    EXPECT_TRUE(app.FramePending());
    EXPECT_EQ(app.QuietTicks(), 0);
    ASSERT_TRUE(WaitForCommands(6));
    EXPECT_EQ(Requests(), 2);

    // Three more frames bring one request each: 6 + 3 = 9 commands and 2 + 3 = 5 requests.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.TickUntilFrame());
    ASSERT_TRUE(WaitForCommands(9));
    EXPECT_EQ(Requests(), 5);
}

TEST_F(Acquisition, LogTxShowsTheRequestAndTheExactReceiveLines) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    app.LogTx() = true;
    const wxString before = app.LogText();

    ASSERT_TRUE(app.TickUntilFrame());
    // No frame after this one, while the pane is given what waits for it.
    app.Hold() = true;
    ASSERT_TRUE(app.TickUntilLogShown());
    const WaveformPanel& panel = app.Panel();
    const FrameHeader& h = panel.Model().Header();
    const auto& a = panel.Model().Samples(0);
    const auto& b = panel.Model().Samples(1);
    const wxString expected =
        wxString::Format("RX: Points=%u SyncPos=%i uV/cnt=%u,%u Range=%u,%u Pts=%d\n", h.Points(),
                         h.SyncPos(), h.UvPerCnt1(), h.UvPerCnt2(), h.Range1(), h.Range2(),
                         int(a.size())) +
        wxString::Format("Pts: %d %d %d %d %d %d\n", a[0], a[1], a[2], a[3], a[4], a[5]) +
        wxString::Format("Pts: %d %d %d %d %d %d\n", b[0], b[1], b[2], b[3], b[4], b[5]) + "%z\r";
    EXPECT_EQ(app.LogText().Mid(before.length()), expected);
}

// What the pane gains from the frames' echo: the summary lines of each frame
// and the requests, nothing else.
const char* const kFrameLines =
    "RX: Points=(\\d+) SyncPos=-?\\d+ uV/cnt=\\d+,\\d+ Range=\\d+,\\d+ Pts=\\1\n"
    "Pts:(?: -?\\d+){6}\nPts:(?: -?\\d+){6}\n";

// At the full frame rate, with the extra steps taking the frames between
// ticks: every message reaches the pane, in order, the pane keeps to its
// bound, and it is handed the echo at most once a LogPace::kPeriod of the
// window's clock (here the test's, moved on a tick period at each tick).
TEST_F(Acquisition, LogTxAtFullRateGivesThePaneEveryLineInOrderAtMostOnceAPeriod) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(5));
    app.UseFakeClock();
    // A pane a few lines short of its bound: the frames' lines take it past.
    for (int i = 0; i < LogLines::kKeep + LogLines::kBlock - 20; ++i) {
        m_frame->Log(wxString::Format("line %d\n", i));
    }
    app.LogTx() = true;
    const wxString before = app.LogText();
    const int requestsBefore = Requests();
    const std::size_t commandsBefore = m_board->Received().size();
    const std::uint64_t framesBefore = app.Acquisition().FramesDecoded();

    // When the pane grew (an append; the trim shrinks it), on the test's clock.
    std::vector<LateKitSearch::Clock::time_point> appends;
    long length = app.LogPane()->GetLastPosition();
    const auto onText = [&](wxCommandEvent& event) {
        const long now = app.LogPane()->GetLastPosition();
        if (now > length) appends.push_back(app.fakeNow);
        length = now;
        event.Skip();
    };
    const auto onTick = [&](wxTimerEvent& event) {
        app.fakeNow += AcquisitionCycle::kTickPeriod;
        event.Skip();  // to the window's own tick
    };
    app.LogPane()->Bind(wxEVT_TEXT, onText);
    m_frame->Bind(wxEVT_TIMER, onTick, ID_Timer);
    app.Timer().Start(static_cast<int>(AcquisitionCycle::kTickPeriod.count()));
    for (int i = 0; i < 6000 && app.Acquisition().FramesDecoded() < framesBefore + 16; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    app.Timer().Stop();
    m_frame->Unbind(wxEVT_TIMER, onTick, ID_Timer);
    app.LogPane()->Unbind(wxEVT_TEXT, onText);
    // Clearing the box hands over whatever still waits.
    app.SetChecked(app.LogTxCheck(), false);
    EXPECT_FALSE(app.LogWaiting());
    const int frames = static_cast<int>(app.Acquisition().FramesDecoded() - framesBefore);
    ASSERT_GE(frames, 16);

    ASSERT_GE(appends.size(), 2u);
    for (std::size_t i = 1; i < appends.size(); ++i) {
        EXPECT_GE(appends[i] - appends[i - 1], LogPace::kPeriod) << i;
    }

    // The pane is the newest whole lines of what was logged: the filler's
    // last ones, then the echo.
    const wxString pane = app.LogText();
    const int last = LogLines::kKeep + LogLines::kBlock - 21;
    const wxString lastFiller = wxString::Format("line %d\n", last);
    const int split = pane.Find(lastFiller);
    ASSERT_NE(split, wxNOT_FOUND);
    const wxString kept = pane.Left(static_cast<std::size_t>(split) + lastFiller.length());
    ASSERT_TRUE(before.EndsWith(kept));
    ASSERT_LT(kept.length(), before.length());  // the oldest lines went
    EXPECT_EQ(before[before.length() - kept.length() - 1], '\n');
    EXPECT_TRUE(kept.StartsWith("line "));
    const long lines = app.LogPane()->GetNumberOfLines() - 1;  // less the empty last one
    EXPECT_GE(lines, LogLines::kKeep);
    EXPECT_LT(lines, LogLines::kKeep + LogLines::kBlock);

    const std::string logged = pane.Mid(kept.length()).utf8_string();
    const std::regex frameLines(kFrameLines);
    const std::regex messages(std::string("(?:") + kFrameLines + "|%z\r)*");
    EXPECT_TRUE(std::regex_match(logged, messages)) << logged;
    const auto count = [&](const std::regex& what) {
        return std::distance(std::sregex_iterator(logged.begin(), logged.end(), what),
                             std::sregex_iterator());
    };
    EXPECT_EQ(count(frameLines), frames);
    // Each request logged is one the board got, and the other way round.
    const auto requests = count(std::regex("%z\r"));
    ASSERT_TRUE(WaitForCommands(commandsBefore + static_cast<std::size_t>(requests)));
    EXPECT_EQ(Requests() - requestsBefore, requests);
}

// The echo waiting for its period is never overtaken: a line logged between
// the acquisition's steps (a user's action, an error) goes to the pane at
// once, after what waited.
TEST_F(Acquisition, ALineLoggedBetweenStepsGoesAtOnceAfterTheEchoThatWaited) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(5));
    app.UseFakeClock();  // never moved: the echo waits
    app.LogTx() = true;
    m_frame->Log("before\n");
    const wxString shown = app.LogText();
    ASSERT_TRUE(shown.EndsWith("before\n"));

    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_TRUE(app.LogWaiting());
    EXPECT_EQ(app.LogText(), shown);
    m_frame->Log("after\n");
    EXPECT_FALSE(app.LogWaiting());
    const std::string added = app.LogText().Mid(shown.length()).utf8_string();
    EXPECT_TRUE(std::regex_match(added, std::regex(std::string(kFrameLines) + "%z\rafter\n")))
        << added;
}

TEST_F(Acquisition, StrayBytesBeforeAFrameAreSkipped) {
    Sim::SimOptions options;
    options.faults = {Fault{Fault::Kind::StrayBytes, 10}};
    StartBoard("COM200", options);
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
    EXPECT_EQ(app.QuietTicks(), 0);
}

TEST_F(Acquisition, AnUnansweredRequestIsRepeatedAfterTenQuietTicks) {
    Sim::SimOptions options;
    options.faults = {Fault{Fault::Kind::Silence, 1}};
    StartBoard("COM200", options);
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(5));
    // The tenth quiet tick repeats the request, not the ninth, so the board's count has to stay at
    // 1 while the quiet count climbs from 1 to 9.
    for (int tick = 1; tick <= 9; ++tick) {
        app.Tick();
        EXPECT_EQ(app.QuietTicks(), tick);
        EXPECT_EQ(Requests(), 1) << "tick " << tick;
    }
    app.Tick();
    ASSERT_TRUE(WaitForCommands(6));
    EXPECT_EQ(Requests(), 2);
    EXPECT_TRUE(app.Panel().Model().Samples(0).empty());
    // The repeated request is answered normally.
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
}

TEST_F(Acquisition, HoldStopsReadsAndRequestsUntilCleared) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(5));
    app.Hold() = true;
    app.Tick(3);
    EXPECT_TRUE(app.Panel().Model().Samples(0).empty());
    // Held ticks do not count as quiet; if they did, a long enough hold would bring on the
    // repeated request.
    EXPECT_EQ(app.QuietTicks(), 0);
    EXPECT_EQ(Requests(), 1);

    app.Hold() = false;
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
    ASSERT_TRUE(WaitForCommands(6));
    EXPECT_EQ(Requests(), 2);
}

// The board at its real speed: a frame takes many ticks to arrive and is
// carried over from one to the next, and the window goes on sending the
// controls' commands while it comes in.
TEST_F(Acquisition, AtAPaced115200BaudFramesCarryOverTicksAndCommandsGoOutMidFrame) {
    Sim::SimOptions options;
    options.paceBaud = 115200;
    // A 128-byte header plus 1024 points of two 16-bit counts. At 10 bits a byte that is 42,240
    // bits, or between seven and eight ticks of 50 ms.
    options.forcePoints = 1024;  // 4,224 bytes: about 0.37 s on the line
    StartBoard("COM200", options);
    MainFrameTestPeer& app = MakeFrame();
    constexpr int kTickMs = 50;
    ASSERT_TRUE(app.TickUntilFrame(5000, kTickMs));
    EXPECT_EQ(app.Panel().Model().Header().Points(), 1024u);
    ASSERT_TRUE(WaitForCommands(6));
    EXPECT_EQ(Requests(), 2);

    // Part of the next frame is in; move a control now.
    ASSERT_TRUE(app.TickUntil([&] { return app.BufferedBytes() > 0; }, 5000, kTickMs));
    const std::size_t partial = app.BufferedBytes();
    // Less than a whole frame is buffered, which proves that the control moves in the middle of
    // one.
    ASSERT_LT(partial, FrameHeader::kSize + 4u * 1024u);
    app.Scroll(app.SyncPosSlider(), 800);
    ASSERT_TRUE(WaitForCommands(7));
    // Index 6 is the seventh command, after four of setup and two requests. The slider's 800 goes
    // out halved as 400; substr leaves out the level behind it.
    EXPECT_EQ(m_board->Received()[6].substr(0, 9), "%S00  400");

    // The same frame goes on arriving and completes, answering the same request.
    ASSERT_TRUE(app.TickUntilFrame(5000, kTickMs));
    EXPECT_EQ(app.Panel().Model().Header().Points(), 1024u);
    ASSERT_TRUE(WaitForCommands(8));
    EXPECT_EQ(m_board->Received()[7], "%z\r");
    // Three requests for two decoded frames: the control's command neither cost the partial frame
    // nor set off a request of its own.
    EXPECT_EQ(Requests(), 3);
}

TEST_F(Acquisition, RequestOnAClosedPortIsLoggedAndNothingBecomesPending) {
    MainFrameTestPeer& app = MakeFrame();
    app.Port().Close();
    // Clears any request left from starting the window, so a pending frame at the end could only
    // come from RequestFrame.
    app.Acquisition().Reset();
    app.RequestFrame();
    EXPECT_TRUE(app.LogText().EndsWith("Port not open\n"));
    EXPECT_FALSE(app.FramePending());
}

}  // namespace
}  // namespace Varnel
