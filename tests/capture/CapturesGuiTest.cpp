// Keeping what was captured, in the real window against the simulated board:
// a frame saved and opened again under Hold, files that are no captures
// refused with the reason, a recording that pauses under Hold, and the
// caption under a saved picture.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <wx/image.h>

#include "capture/CaptureFile.h"
#include "capture/Recorder.h"
#include "capture/SampleCsvReader.h"
#include "protocol/FrameEncoder.h"
#include "support/AppFixture.h"
#include "support/ModalExpect.h"

namespace Varnel {
namespace {

using Testing::ExpectFile;
using Testing::ExpectMessage;

class Captures : public AppFixture {
protected:
    MainFrameTestPeer& ShowingAFrame() {
        StartBoard();
        MainFrameTestPeer& app = MakeFrame();
        EXPECT_TRUE(app.TickUntilFrame());
        return app;
    }
};

TEST_F(Captures, SavedFrameOpensAgainUnderHoldUntilHoldIsCleared) {
    MainFrameTestPeer& app = ShowingAFrame();
    for (const char* name : {"frame.sr", "frame.csv"}) {
        const std::string path = m_root + "/" + name;
        const auto saved = app.Panel().Model().Samples();
        wxTEST_DIALOG(app.MenuAndFinishWrites(ID_SaveCapture), ExpectFile("Save Capture", path));
        ASSERT_TRUE(std::filesystem::exists(path)) << name;

        ASSERT_TRUE(app.TickUntil([&] { return app.Panel().Model().Samples() != saved; })) << name;
        wxTEST_DIALOG(app.Menu(ID_OpenCapture), ExpectFile("Open Capture", path));
        EXPECT_EQ(app.Panel().Model().Samples(), saved) << name;
        EXPECT_TRUE(app.Hold());
        EXPECT_TRUE(app.HoldCheck()->GetValue());
        EXPECT_EQ(app.frame->GetTitle(), wxString("Varnel - ") + name);
        EXPECT_TRUE(app.LogText().EndsWith(wxString("Opened capture: ") + name + "\n"));
        // The spectrum of the opened frame, though no frame comes to compute it.
        app.SetChecked(app.Fft1(), true);
        EXPECT_EQ(app.Panel().Model().Spectrum(0).size(), saved[0].size()) << name;
        app.SetChecked(app.Fft1(), false);
        app.Tick(20);  // the board's frames wait
        EXPECT_EQ(app.Panel().Model().Samples(), saved) << name;

        app.SetChecked(app.HoldCheck(), false);
        EXPECT_EQ(app.frame->GetTitle(), "Varnel");
        EXPECT_TRUE(app.TickUntil([&] { return app.Panel().Model().Samples() != saved; })) << name;
    }
}

// Defaults puts the board's frames back on screen: the title no longer names
// the file that was opened.
TEST_F(Captures, DefaultsLetsGoOfAnOpenedCapture) {
    MainFrameTestPeer& app = ShowingAFrame();
    const std::string path = m_root + "/frame.csv";
    wxTEST_DIALOG(app.MenuAndFinishWrites(ID_SaveCapture), ExpectFile("Save Capture", path));
    wxTEST_DIALOG(app.Menu(ID_OpenCapture), ExpectFile("Open Capture", path));
    ASSERT_EQ(app.frame->GetTitle(), "Varnel - frame.csv");
    app.Click(ID_Defaults);
    EXPECT_EQ(app.frame->GetTitle(), "Varnel");
    EXPECT_FALSE(app.Hold());
    EXPECT_FALSE(app.HoldCheck()->GetValue());
}

// Each channel's probe goes into the files under that channel, whichever of
// the two is the 10x one: a saved capture in either format and a recording.
TEST_F(Captures, EachChannelsProbeIsWrittenForItsChannel) {
    MainFrameTestPeer& app = ShowingAFrame();
    const struct {
        int probe1, probe2;  // selector entries: 0 "10x", 1 "1x"
        int factor1, factor2;
    } cases[] = {{1, 0, 1, 10}, {0, 1, 10, 1}};
    for (const auto& c : cases) {
        app.Select(app.Probe1(), c.probe1);
        app.Select(app.Probe2(), c.probe2);
        const std::string tag = std::to_string(c.factor1) + "-" + std::to_string(c.factor2);
        for (const char* extension : {".sr", ".csv"}) {
            const std::string path = m_root + "/probe" + tag + extension;
            wxTEST_DIALOG(app.MenuAndFinishWrites(ID_SaveCapture),
                          ExpectFile("Save Capture", path));
            const CaptureRead read = ReadCapture(std::filesystem::u8path(path));
            ASSERT_TRUE(read.capture) << path << ": " << read.error;
            EXPECT_EQ(read.capture->probeFactor1, c.factor1) << path;
            EXPECT_EQ(read.capture->probeFactor2, c.factor2) << path;
        }
        const std::string recording = m_root + "/run" + tag + ".csv";
        ASSERT_TRUE(app.StartRecording(recording));
        ASSERT_TRUE(app.TickUntil([&] { return app.Recording().Frames() >= 1; }));
        app.StopRecording();
        const CaptureRead read = ReadCapture(std::filesystem::u8path(recording));
        ASSERT_TRUE(read.capture) << recording << ": " << read.error;
        EXPECT_EQ(read.capture->probeFactor1, c.factor1) << recording;
        EXPECT_EQ(read.capture->probeFactor2, c.factor2) << recording;
    }
}

TEST_F(Captures, FileThatIsNoCaptureIsRefusedWithTheReason) {
    MainFrameTestPeer& app = ShowingAFrame();
    const std::string path = m_root + "/notes.csv";
    std::ofstream(path) << "shopping,list\nmilk,2\n";
    const auto before = app.Panel().Model().Samples();
    wxTEST_DIALOG(app.Menu(ID_OpenCapture), ExpectFile("Open Capture", path),
                  ExpectMessage("notes.csv cannot be opened as a capture.\nIt is not a Varnel "
                                "sample file (no column header line).",
                                "Open Capture", wxOK | wxICON_ERROR, wxID_OK));
    EXPECT_EQ(app.Panel().Model().Samples(), before);
    EXPECT_FALSE(app.Hold());
    EXPECT_EQ(app.frame->GetTitle(), "Varnel");
    // The log keeps the reason after the message box has gone.
    EXPECT_TRUE(
        app.LogText().EndsWith("Error: Could not open notes.csv: It is not a Varnel "
                               "sample file (no column header line).\n"))
        << app.LogText();
}

// Frame f of a test recording: a sine of (f + 1) kHz on channel 1, f on
// channel 2.
DecodedFrame ToneFrame(int f) {
    DecodedFrame d;
    d.header = MakeFrameHeader(1000, 4);
    d.header.SetUvPerCnt1(1000);
    d.header.SetUvPerCnt2(1000);
    for (int i = 0; i < 1000; ++i) {
        d.channel1.push_back(static_cast<std::int16_t>(
            std::lround(1500.0 * std::sin(2 * 3.14159265358979 * (f + 1) * 1000.0 * i * 4e-6))));
        d.channel2.push_back(static_cast<std::int16_t>(f));
    }
    return d;
}

// Raises the slider's event as the toolkit does when the user moves it.
void MoveSlider(wxSlider* slider, int value) {
    slider->SetValue(value);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(value);
    slider->GetEventHandler()->ProcessEvent(event);
}

// A recording opens at its first frame; once its frames are indexed it is
// stepped through frame by frame, each measured as the frame it is, and
// clearing Hold goes back to the board. This one was made before frames had
// times: it plays a frame every 50 ms.
TEST_F(Captures, AnOpenedRecordingIsSteppedFrameByFrame) {
    MainFrameTestPeer& app = ShowingAFrame();
    app.UseFakeClock();
    const std::string path = m_root + "/steps.csv";
    std::vector<DecodedFrame> frames;
    const SampleCsvSource about{"Varnel", "2026-12-16 09:30:00", "COM3", 1, 1};
    std::string text;
    for (int f = 0; f < 3; ++f) {
        frames.push_back(ToneFrame(f));
        if (f == 0) text = SampleCsvPreamble(about, frames[0].header, true);
        AppendSampleCsvRows(text, frames[f], f);
    }
    std::ofstream(path, std::ios::binary) << text;
    app.Menu(ID_ViewMeasurements);
    EXPECT_FALSE(app.FrameSlider()->IsShown());

    wxTEST_DIALOG(app.Menu(ID_OpenCapture), ExpectFile("Open Capture", path));
    EXPECT_EQ(app.Panel().Model().Samples(1), frames[0].channel2);
    // The index comes from its thread through the event queue.
    ASSERT_TRUE(app.TickUntil([&] {
        wxTheApp->ProcessPendingEvents();
        return app.RecordingFrames() == 3 && app.FrameIndicator() == "Frame 1 of 3";
    }));
    EXPECT_TRUE(app.LogText().EndsWith("steps.csv holds 3 frames\n"));
    EXPECT_TRUE(app.FrameSlider()->IsShown());
    EXPECT_TRUE(app.FrameSlider()->AcceptsFocusFromKeyboard());
    EXPECT_EQ(app.FrameSlider()->GetMax(), 2);

    struct Step {
        int menu;
        std::size_t shows;
    };
    for (const Step& s :
         {Step{ID_FrameNext, 1}, Step{ID_FrameNext, 2}, Step{ID_FrameNext, 2},
          Step{ID_FrameFirst, 0}, Step{ID_FrameLast, 2}, Step{ID_FramePrevious, 1}}) {
        app.Menu(s.menu);
        EXPECT_EQ(app.Panel().Model().Samples(0), frames[s.shows].channel1) << s.shows;
        EXPECT_EQ(app.FrameIndicator(), "Frame " + std::to_string(s.shows + 1) + " of 3");
        EXPECT_EQ(app.FrameSlider()->GetValue(), int(s.shows));
        const auto& hz = app.Panel().Model().Measurements().channel[0].frequencyHz;
        ASSERT_TRUE(hz);
        EXPECT_NEAR(*hz, (s.shows + 1) * 1000.0, 1.0);
    }
    // Played from the frame shown to the last, a frame every 50 ms, then paused.
    app.Menu(ID_FrameFirst);
    app.Menu(ID_FramePlay);
    ASSERT_TRUE(app.Playing());
    app.fakeNow += std::chrono::milliseconds(49);
    app.PlaybackBeat();
    EXPECT_EQ(app.Panel().Model().Samples(0), frames[0].channel1);
    app.fakeNow += std::chrono::milliseconds(1);
    app.PlaybackBeat();
    EXPECT_EQ(app.Panel().Model().Samples(0), frames[1].channel1);
    app.fakeNow += std::chrono::milliseconds(50);
    app.PlaybackBeat();
    EXPECT_EQ(app.Panel().Model().Samples(0), frames[2].channel1);
    EXPECT_FALSE(app.Playing());
    app.Menu(ID_FramePlay);  // at the end: from the start again
    EXPECT_EQ(app.Panel().Model().Samples(0), frames[0].channel1);
    EXPECT_TRUE(app.Playing());
    app.Menu(ID_FramePlay);
    EXPECT_FALSE(app.Playing());

    app.SetChecked(app.HoldCheck(), false);
    EXPECT_EQ(app.FrameIndicator(), "");
    EXPECT_FALSE(app.FrameSlider()->IsShown());
    EXPECT_EQ(app.RecordingFrames(), 0u);
}

// A recording made in the window keeps each frame's time: the corner says it,
// Play waits what the frames waited, the slider shows the frame it is moved
// to and follows the playing, and "as fast as it draws" takes the next frame
// each beat.
TEST_F(Captures, ARecordingPlaysAtItsPaceAndTheSliderShowsAnyFrame) {
    MainFrameTestPeer& app = ShowingAFrame();
    app.UseFakeClock();
    const std::string path = m_root + "/paced.csv";
    const int at[] = {0, 400, 1400, 1500};  // ms: the frames' times
    {
        Recorder recorder;
        const Recorder::Clock::time_point t0{std::chrono::hours(1)};
        ASSERT_TRUE(recorder.Start(path, {"Varnel", "2026-12-16 09:30:00", "COM3", 1, 1}, t0));
        for (int f = 0; f < 4; ++f)
            ASSERT_TRUE(recorder.Add(ToneFrame(f), 1, 1, t0 + std::chrono::milliseconds(at[f])));
        recorder.Stop();
    }
    app.Menu(ID_ViewMeasurements);
    wxTEST_DIALOG(app.Menu(ID_OpenCapture), ExpectFile("Open Capture", path));
    ASSERT_TRUE(app.TickUntil([&] {
        wxTheApp->ProcessPendingEvents();
        return app.RecordingFrames() == 4 && app.FrameIndicator() == "Frame 1 of 4  0.00 s";
    }));

    // The slider, as the user moves it: each frame measured as itself.
    for (const int f : {2, 3, 0, 1}) {
        MoveSlider(app.FrameSlider(), f);
        EXPECT_EQ(app.Panel().Model().Samples(1), ToneFrame(f).channel2);
        const auto& hz = app.Panel().Model().Measurements().channel[0].frequencyHz;
        ASSERT_TRUE(hz);
        EXPECT_NEAR(*hz, (f + 1) * 1000.0, 1.0);
    }
    EXPECT_EQ(app.FrameIndicator(), "Frame 2 of 4  0.40 s");

    // From frame 2 (0.40 s) the next is due a second later, then 0.1 s.
    app.Menu(ID_FramePlay);
    app.fakeNow += std::chrono::milliseconds(999);
    app.PlaybackBeat();
    EXPECT_EQ(app.FrameSlider()->GetValue(), 1);
    app.fakeNow += std::chrono::milliseconds(1);
    app.PlaybackBeat();
    EXPECT_EQ(app.FrameSlider()->GetValue(), 2);
    EXPECT_EQ(app.FrameIndicator(), "Frame 3 of 4  1.40 s");
    EXPECT_EQ(app.Panel().Model().Samples(1), ToneFrame(2).channel2);
    EXPECT_TRUE(app.Playing());
    // The slider moved by hand pauses it.
    MoveSlider(app.FrameSlider(), 0);
    EXPECT_FALSE(app.Playing());
    EXPECT_EQ(app.Panel().Model().Samples(1), ToneFrame(0).channel2);

    // As fast as it draws: the next frame each beat, whatever the times say.
    app.Menu(ID_PlayAsFastAsItDraws);
    app.Menu(ID_FramePlay);
    EXPECT_EQ(app.FrameSlider()->GetValue(), 1);
    app.PlaybackBeat();
    EXPECT_EQ(app.FrameSlider()->GetValue(), 2);
    app.PlaybackBeat();
    EXPECT_EQ(app.FrameSlider()->GetValue(), 3);
    EXPECT_EQ(app.Panel().Model().Samples(1), ToneFrame(3).channel2);
    EXPECT_FALSE(app.Playing());
}

TEST_F(Captures, RecordingTakesEveryFrameAndPausesUnderHold) {
    MainFrameTestPeer& app = ShowingAFrame();
    const std::string path = m_root + "/run.csv";
    ASSERT_TRUE(app.StartRecording(path));
    ASSERT_TRUE(app.TickUntil([&] { return app.Recording().Frames() >= 3; }));
    EXPECT_EQ(app.RecordIndicator().rfind("REC 00:00:", 0), 0u) << app.RecordIndicator();

    app.SetChecked(app.HoldCheck(), true);
    const std::uint64_t held = app.Recording().Frames();
    app.Tick(30);
    EXPECT_EQ(app.Recording().Frames(), held);
    app.SetChecked(app.HoldCheck(), false);
    ASSERT_TRUE(app.TickUntil([&] { return app.Recording().Frames() > held; }));
    const std::uint64_t frames = app.Recording().Frames();
    app.StopRecording();
    EXPECT_EQ(app.RecordIndicator(), "");
    EXPECT_TRUE(app.LogText().EndsWith(wxString::Format(
        "Recording stopped: %llu frames in run.csv\n", static_cast<unsigned long long>(frames))));

    std::ifstream in(path, std::ios::binary);
    SampleCsvReader reader(in);
    std::uint64_t read = 0;
    while (reader.Next()) ++read;
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(read, frames);
}

TEST_F(Captures, CaptionGoesUnderThePlotOfASavedPicture) {
    MainFrameTestPeer& app = ShowingAFrame();
    app.PictureCaption() = true;
    const std::string path = m_root + "/shot.png";
    wxTEST_DIALOG(app.MenuAndFinishWrites(ID_SavePicture), ExpectFile("Save Picture", path));
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(path, wxBITMAP_TYPE_PNG));
    const wxImage plot = app.PlotPicture().ConvertToImage();
    ASSERT_GE(saved.GetWidth(), plot.GetWidth());
    ASSERT_GT(saved.GetHeight(), plot.GetHeight() + 20);
    // The plot as drawn on top, and text (dark pixels on white) under it.
    const wxImage top = saved.GetSubImage(wxRect(0, 0, plot.GetWidth(), plot.GetHeight()));
    EXPECT_EQ(std::memcmp(top.GetData(), plot.GetData(),
                          std::size_t(plot.GetWidth()) * plot.GetHeight() * 3),
              0);
    int dark = 0;
    for (int y = plot.GetHeight(); y < saved.GetHeight(); ++y) {
        for (int x = 0; x < saved.GetWidth(); ++x) dark += saved.GetRed(x, y) < 128;
    }
    EXPECT_GT(dark, 100);

    // With measurements on, their lines follow the scales in the caption.
    app.Menu(ID_ViewMeasurements);
    wxTEST_DIALOG(app.MenuAndFinishWrites(ID_SavePicture), ExpectFile("Save Picture", path));
    wxImage measured;
    ASSERT_TRUE(measured.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_GT(measured.GetHeight(), saved.GetHeight() + 40);
}

}  // namespace
}  // namespace Varnel
