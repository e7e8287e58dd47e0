// The frequency-response window driven as the main window drives it: every
// command it sends reaches a simulated board with an RC low-pass, and each
// frame the board then builds is handed back to the window.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "BoardModel.h"
#include "protocol/Commands.h"
#include "protocol/FrameAssembler.h"
#include "response/BodePlot.h"
#include "response/ResponseFrame.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;

// The main window's part: the line to the board, the port's name, Hold, the
// front panel to restore.
struct BoardHost final : ResponseHost, SweepCommands {
    Sim::BoardModel board{3};
    std::vector<std::string> sent;
    bool open = true;
    bool held = false;
    // Links the window's wish for a frame to Feed: SendGenerator and RequestFrame set it, Answer
    // clears it. While it is false Feed stops, even with the sweep still running.
    bool frameWanted = false;

    // The host is its own command line, so an open port hands out this object. A null pointer is
    // how it says that no port is open.
    SweepCommands* SweepLine() override { return open ? this : nullptr; }
    std::string PortName() const override { return "COM42"; }
    bool Held() const override { return held; }
    // The state every ended sweep must leave behind. The generator command is kept apart from the
    // scales and the sweep, and tests find it again as the last generator command sent.
    SweepRestore PanelRestore() const override {
        return {{FormatScaleCommand(0, 4), FormatScaleCommand(1, 4), FormatSweepCommand(3)},
                FormatSigGenCommand(0, 5, 250.0, 40)};
    }
    // Channel 2 has a factor of 10, which the exported file must carry as probe2. The gain test
    // expects the bare low-pass curve all the same, without a 20 dB shift.
    std::array<int, 2> ProbeFactors() const override { return {1, 10}; }

    void Send(const std::string& c) override {
        // Kept in order, so a test can prove that nothing was sent or see which generator command
        // came last.
        sent.push_back(c);
        board.Apply(c);
    }
    void SendGenerator(const std::string& c) override {
        Send(c);
        frameWanted = true;  // the cycle asks for a frame once the pause is over
    }
    void RequestFrame() override { frameWanted = true; }

    // The frame the board answers with, decoded as the cycle decodes it.
    DecodedFrame Answer() {
        // Cleared before the window sees the frame, because OnFrame may ask for the next one.
        // Clearing it afterwards would lose that request and end Feed early.
        frameWanted = false;
        std::vector<std::uint8_t> bytes;
        board.BuildFrame(bytes);
        // A new assembler for each frame, so no bytes carry over. The whole frame goes in at once,
        // so a single TakeFrame gets it out.
        FrameAssembler assembler;
        assembler.Append(bytes.data(), bytes.size());
        DecodedFrame frame;
        assembler.TakeFrame(frame);
        return frame;
    }
};

class ResponseWindow : public ::testing::Test {
protected:
    ResponseWindow() {
        // The corner lies at 1000 Hz, and the gain formula and cursor reading in the tests depend
        // on it.
        host.board.SetCircuit({Sim::Circuit::Kind::RcLowPass, 1000.0, 1.0});
        window = new ResponseFrame(nullptr, host);
        window->Show();
        // mkdtemp writes the folder's name over the X's, so this must be a writable array and not
        // a pointer to a literal. Each test gets a folder of its own.
        char pattern[] = "/tmp/varnel-response-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~ResponseWindow() override {
        // wxWidgets deletes a top-level window only at idle time, so ProcessIdle has to follow. It
        // also must happen here, while host is still alive, because the window was built on it.
        window->Destroy();
        wxTheApp->ProcessIdle();
        // With an error code remove_all reports failure without throwing a filesystem error, which
        // must not leave a destructor.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Hands the window frames while it asks for them, `limit` at most.
    void Feed(int limit = 1000) {
        // A small limit leaves the sweep half done, for tests that interrupt it. The limit counts
        // frames and not points, since a point can take more than one frame.
        for (int i = 0; i < limit && window->Sweeping() && host.frameWanted; ++i)
            window->OnFrame(host.Answer());
    }
    std::string LastGenerator() const {
        // Stays empty when no generator command was sent, so a missing restore fails the
        // comparison.
        std::string last;
        for (const std::string& c : host.sent)
            if (c.rfind("%G", 0) == 0) last = c;
        return last;
    }

    BoardHost host;
    ResponseFrame* window = nullptr;
    fs::path dir;
};

// Uses the window's own initial fields: 20 Hz to 20 kHz is three decades, and ten points in each
// plus the end point make 31.
TEST_F(ResponseWindow, ASweepFillsThePlotTheSummaryAndTheProgress) {
    ASSERT_TRUE(window->StartSweep()) << window->StatusText();
    EXPECT_TRUE(window->Sweeping());
    Feed(8);
    EXPECT_GE(window->Points().size(), 1u);
    EXPECT_NE(window->StatusText().find(" of 31 at "), std::string::npos) << window->StatusText();
    Feed();
    ASSERT_FALSE(window->Sweeping());
    EXPECT_EQ(window->StatusText(), "Done: 31 points");
    EXPECT_EQ(window->Progress(), 31);
    ASSERT_EQ(window->Points().size(), 31u);
    for (const ResponsePoint& p : window->Points()) {
        // The frequency relative to the corner. At x = 1 the formula gives -10 * log10(2) = -3.01
        // dB.
        const double x = p.frequencyHz / 1000.0;
        EXPECT_NEAR(p.gainDb, -10 * std::log10(1 + x * x), 0.2) << p.frequencyHz;
    }
    // A fall of exactly 3 dB lies a little below the corner, at 1000 * sqrt(10^0.3 - 1) = 997.6
    // Hz, which is why the text begins with 99 and not with 1.
    EXPECT_NE(window->SummaryText().find("Upper -3 dB at 99"), std::string::npos)
        << window->SummaryText();
    // The board is left as the front panel has it.
    EXPECT_EQ(LastGenerator(), FormatSigGenCommand(0, 5, 250.0, 40));
    EXPECT_EQ(host.board.Range(0), 4);
    EXPECT_EQ(host.board.Sweep(), 3);

    // The cursor over 1 kHz reads the corner.
    BodePanel* plot = window->Plot();
    const wxSize size = plot->GetClientSize();
    // Rebuilt from the panel's size and the sweep's limits, so that XOf gives the pixel column
    // that stands for 1 kHz.
    const BodeLayout layout =
        LayoutBode(size.GetWidth(), size.GetHeight(), 20, 20000, window->Points());
    const std::string reading = plot->ReadAt(static_cast<int>(std::lround(layout.XOf(1000))),
                                             layout.gain.y + layout.gain.height / 2);
    EXPECT_EQ(reading.rfind("1 kHz: -3.0", 0), 0u) << reading;
    // ReadAt also passes its text on to the window, so both must agree.
    EXPECT_EQ(window->ReadingText(), reading);
}

TEST_F(ResponseWindow, ExportedCsvReopensAndThePictureHasItsCaption) {
    ASSERT_TRUE(window->StartSweep());
    Feed();
    const std::string csv = (dir / "rc.csv").string();
    const std::string png = (dir / "rc.png").string();
    ASSERT_TRUE(window->ExportCsv(csv)) << window->StatusText();
    ASSERT_TRUE(window->ExportPng(png)) << window->StatusText();
    // The exports finish in the background of these calls, so the files may be read only after
    // this. The status then tells of the last one, the picture.
    window->FinishWrites();
    EXPECT_EQ(window->StatusText(), "Saved the plot to " + png);
    const std::string nowhere = (dir / "no-such-folder" / "rc.csv").string();
    // True only means that the export was accepted. That the folder does not exist shows in the
    // status once the writes are finished.
    ASSERT_TRUE(window->ExportCsv(nowhere));
    window->FinishWrites();
    EXPECT_EQ(window->StatusText(), "Cannot write " + nowhere);
    const std::vector<ResponsePoint> measured = window->Points();

    std::ifstream in(csv);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("# port: COM42\n"), std::string::npos);
    // The line break in the searched text pins the whole value, so 100 would not pass for 10.
    EXPECT_NE(text.str().find("# probe2: 10\n"), std::string::npos);

    // A second window starts without points, so all it shows later must come from the file.
    ResponseFrame* other = new ResponseFrame(nullptr, host);
    ASSERT_TRUE(other->OpenSweep(csv)) << other->StatusText();
    ASSERT_EQ(other->Points().size(), measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) {
        EXPECT_NEAR(other->Points()[i].gainDb, measured[i].gainDb, 1e-4);
        EXPECT_NEAR(other->Points()[i].phaseDeg, measured[i].phaseDeg, 1e-3);
    }
    EXPECT_EQ(other->SummaryText(), window->SummaryText());
    // The fixture destroys only its own window, so this one has to be closed here.
    other->Destroy();

    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(png, wxBITMAP_TYPE_PNG));
    EXPECT_GE(picture.GetWidth(), 960);
    EXPECT_GT(picture.GetHeight(), 600);  // the caption under the plot
    // White caption under a black plot.
    EXPECT_EQ(picture.GetRed(5, picture.GetHeight() - 3), 255);
    EXPECT_EQ(picture.GetRed(5, 5), 0);
}

TEST_F(ResponseWindow, WhatCannotStartSaysWhyAndSendsNothing) {
    struct Case {
        const char* from;
        const char* to;
        const char* amplitude;
        bool open;
        bool held;
        const char* reason;
    };
    // Each row breaks one rule and keeps the others, so the reason found can only belong to that
    // rule.
    const Case cases[] = {
        {"1000", "100", "1", true, false, "must start below where it ends"},
        {"20", "90000", "1", true, false, "1 Hz to 40 kHz"},
        {"twenty", "100", "1", true, false, "must be numbers"},
        {"20", "100", "9", true, false, "amplitude"},
        {"20", "100", "1", false, false, "no port is open"},
        {"20", "100", "1", true, true, "Hold is ticked"},
    };
    for (const Case& c : cases) {
        // ChangeValue sends no change event, so StartSweep has to read the fields itself. Every
        // row sets all inputs, so nothing is left over from the row before.
        window->FromField()->ChangeValue(c.from);
        window->ToField()->ChangeValue(c.to);
        window->AmplitudeField()->ChangeValue(c.amplitude);
        host.open = c.open;
        host.held = c.held;
        EXPECT_FALSE(window->StartSweep()) << c.reason;
        EXPECT_FALSE(window->Sweeping());
        EXPECT_NE(window->StatusText().find(c.reason), std::string::npos) << window->StatusText();
    }
    // A refused start must not even send the restore, as the board was never changed.
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(ResponseWindow, CancelAndALostLineKeepThePointsAndPutTheBoardBack) {
    ASSERT_TRUE(window->StartSweep());
    Feed(6);
    const std::size_t kept = window->Points().size();
    ASSERT_GE(kept, 1u);
    window->CancelSweep();
    EXPECT_FALSE(window->Sweeping());
    EXPECT_EQ(window->StatusText(), "Cancelled: " + std::to_string(kept) + " of 31 points kept");
    EXPECT_EQ(LastGenerator(), FormatSigGenCommand(0, 5, 250.0, 40));

    host.sent.clear();
    ASSERT_TRUE(window->StartSweep());
    Feed(4);
    const std::size_t before = window->Points().size();
    window->OnLineLost("Lost COM42");
    EXPECT_FALSE(window->Sweeping());
    EXPECT_EQ(window->StatusText().rfind("Lost COM42: ", 0), 0u) << window->StatusText();
    EXPECT_EQ(window->Points().size(), before);
    // Emptied after the loss, so the generator command found below can only come from OnLineBack.
    host.sent.clear();
    window->OnLineBack();
    EXPECT_EQ(LastGenerator(), FormatSigGenCommand(0, 5, 250.0, 40));
}

TEST_F(ResponseWindow, HoldTickedDuringASweepCancelsItAndSaysWhy) {
    ASSERT_TRUE(window->StartSweep());
    Feed(3);
    // A tick without Hold must change nothing, which shows that the next one stops the sweep
    // because of Hold.
    window->Tick();
    EXPECT_TRUE(window->Sweeping());
    // Nobody tells the window about this; it asks the host on its next Tick.
    host.held = true;
    window->Tick();
    EXPECT_FALSE(window->Sweeping());
    EXPECT_EQ(window->StatusText().rfind("Hold was ticked in the main window: Cancelled: ", 0), 0u)
        << window->StatusText();
    EXPECT_EQ(LastGenerator(), FormatSigGenCommand(0, 5, 250.0, 40));
}

TEST_F(ResponseWindow, AFileThatIsNotASweepIsRefusedWithTheReason) {
    const fs::path samples = dir / "samples.csv";
    std::ofstream(samples) << "# Varnel samples\nsample,ch1_V,ch2_V\n0,0.1,0.2\n";
    EXPECT_FALSE(window->OpenSweep(samples.string()));
    EXPECT_NE(
        window->StatusText().find("Not a saved sweep: line 2: not a saved frequency response"),
        std::string::npos)
        << window->StatusText();
    EXPECT_FALSE(window->OpenSweep((dir / "missing.csv").string()));
    EXPECT_EQ(window->StatusText().rfind("Cannot open ", 0), 0u);
    EXPECT_TRUE(window->Points().empty());
}

TEST_F(ResponseWindow, NothingOnChannelTwoIsNamedBesideThePlot) {
    host.board.SetCircuit({});  // channel 2 shows generator 2, which is off
    window->FromField()->ChangeValue("500");
    window->ToField()->ChangeValue("5000");
    // One decade at two points per decade makes two steps, so three points: 500, about 1581 and
    // 5000 Hz.
    window->PerDecadeField()->SetValue(2);
    ASSERT_TRUE(window->StartSweep());
    Feed();
    // Invalid points do not stop a sweep; it still counts as done.
    EXPECT_EQ(window->StatusText(), "Done: 3 points");
    EXPECT_EQ(window->SummaryText(),
              "No valid points\n\n3 invalid points, first at 500 Hz: no signal on channel 2");
    // Still a sweep to keep: the file says why each point failed.
    const std::string csv = (dir / "none.csv").string();
    ASSERT_TRUE(window->ExportCsv(csv));
    window->FinishWrites();
    ResponseFrame* other = new ResponseFrame(nullptr, host);
    ASSERT_TRUE(other->OpenSweep(csv)) << other->StatusText();
    EXPECT_EQ(other->SummaryText(), window->SummaryText());
    other->Destroy();
}

}  // namespace
}  // namespace Varnel
