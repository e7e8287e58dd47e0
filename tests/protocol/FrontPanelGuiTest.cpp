// The front panel end to end: each control's event raised the way the toolkit
// raises it, the exact bytes the simulated board receives, the exact log lines.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/button.h>

#include "app/ControlIds.h"
#include "display/PanelView.h"
#include "protocol/Commands.h"
#include "protocol/GeneratorRow.h"
#include "settings/PanelState.h"
#include "support/AppFixture.h"
#include "support/ModalExpect.h"

namespace Varnel {
namespace {

using Commands = std::vector<std::string>;

class FrontPanel : public AppFixture {
protected:
    // A connected window whose start-up commands have all arrived and been
    // forgotten, so each test sees only what its own actions send.
    MainFrameTestPeer& Connected() {
        StartBoard();
        MainFrameTestPeer& app = MakeFrame();
        EXPECT_TRUE(WaitForCommands(5));
        m_board->ClearReceived();
        return app;
    }

    // Everything the board received since the last clear. A command the board
    // does not answer is written as a marker and waited for: commands arrive
    // in the order written, so whatever the actions sent is in by then, and
    // the absence of a command can be checked too. What the board sends
    // meanwhile is thrown away: no tick reads here, and a board whose answers
    // pile up unread stops reading commands once the line's buffer is full.
    Commands SentSinceClear(MainFrameTestPeer& app) {
        static const std::string kMarker = "%?\r";
        app.Port().Write(reinterpret_cast<const std::uint8_t*>(kMarker.data()),
                         static_cast<int>(kMarker.size()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        Commands received = m_board->Received();
        while (received.empty() || received.back() != kMarker) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "marker command never arrived";
                return received;
            }
            app.Port().PurgeInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            received = m_board->Received();
        }
        received.pop_back();
        m_board->ClearReceived();
        return received;
    }

    // The text the log pane gained since `before` was taken.
    static wxString Added(MainFrameTestPeer& app, const wxString& before) {
        return app.LogText().Mid(before.length());
    }
};

TEST_F(FrontPanel, ConnectingSendsScalesSweepSyncAndTheFirstRequest) {
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_TRUE(WaitForCommands(5));
    EXPECT_EQ(m_board->Received(),
              (Commands{"%X0\r", "%Y0\r", "%H3\r", "%S00   25   50\r", "%z\r"}));
    EXPECT_TRUE(app.LogText().EndsWith(
        "Auto-connected to COM200\nInitializing hardware...\nHardware initialized\n"))
        << app.LogText();

    // Log TX echoes every command in order; the request has no prefix. A
    // selector without a selection sends no scale command.
    m_board->ClearReceived();
    app.PanelValue().scale = {wxNOT_FOUND, 5};
    app.SyncSource() = 1;
    app.SyncPosition() = 4000;
    app.SyncLevel() = -2000;
    app.LogTx() = true;
    const wxString before = app.LogText();
    app.InitializeHardware();
    ASSERT_TRUE(WaitForCommands(4));
    EXPECT_EQ(m_board->Received(), (Commands{"%Y5\r", "%H3\r", "%S10 2000-2000\r", "%z\r"}));
    EXPECT_EQ(Added(app, before),
              "Initializing hardware...\nTX: %Y5\rTX: %H3\rTX: %S10 2000-2000\r%z\r"
              "Hardware initialized\n");
}

// The window's panel value follows every control the moment it moves, by
// click or by key: the settings file, the board set-up, captures and the plot
// all read that value, so a field left behind would be saved, sent or drawn
// as it was before.
TEST_F(FrontPanel, ThePanelValueFollowsEveryControl) {
    MainFrameTestPeer& app = Connected();
    const struct {
        std::function<void()> act;
        const char* line;  // of the settings record the value gives
    } steps[] = {
        {[&] { app.Select(app.Scale1(), 3); }, "Scale1 3\n"},
        {[&] { app.Select(app.Scale2(), 6); }, "Scale2 6\n"},
        {[&] { app.Select(app.Sweep(), 2); }, "Sweep 2\n"},
        {[&] { app.Menu(ID_KeySweepNext); }, "Sweep 3\n"},
        {[&] { app.Menu(ID_KeyScale2Previous); }, "Scale2 5\n"},
        {[&] { app.Select(app.Probe1(), 1); }, "Probe1 1\n"},
        {[&] { app.Select(app.Probe2(), 1); }, "Probe2 1\n"},
        {[&] { app.Select(app.SyncSourceCombo(), 1); }, "SyncSource 1\n"},
        {[&] { app.Select(app.SyncPolarityCombo(), 1); }, "SyncPolarity 1\n"},
        {[&] { app.Scroll(app.SyncPosSlider(), 1234); }, "SyncPos 1234\n"},
        {[&] { app.Scroll(app.SyncLevelSlider(), -777); }, "SyncLevel -777\n"},
        {[&] { app.SetChecked(app.HoldCheck(), true); }, "Hold 1\n"},
        {[&] { app.SetChecked(app.Fft1(), true); }, "FFT1 1\n"},
        {[&] { app.Menu(ID_KeyFft2); }, "FFT2 1\n"},
        {[&] { app.SetChecked(app.Scope1(), false); }, "Scope1 0\n"},
        {[&] { app.SetChecked(app.Scope2(), false); }, "Scope2 0\n"},
        {[&] { app.Select(app.SigGenWave(0), 5); }, "SigGen1Wave 5\n"},
        {[&] { app.Select(app.SigGenWave(1), 11); }, "SigGen2Wave 11\n"},
        {[&] { app.Type(app.SigGenFreq(0), "2500"); }, "SigGen1Freq 2500\n"},
        {[&] { app.Type(app.SigGenFreq(1), "12.5 kHz"); }, "SigGen2Freq 12.5 kHz\n"},
        {[&] { app.Scroll(app.SigGenAmpl(0), 125); }, "SigGen1Ampl 1.25\n"},
        {[&] { app.Scroll(app.SigGenAmpl(1), 0); }, "SigGen2Ampl 0\n"},
    };
    for (const auto& step : steps) {
        step.act();
        const std::string record = WriteSettings(ToRecord(app.PanelValue()));
        EXPECT_NE(record.find(step.line), std::string::npos) << step.line << record;
    }
    // What the value says is what the board is told and the plot draws.
    const PanelState panel = app.PanelValue();
    const BoardSetup setup = BoardSetupOf(panel);
    EXPECT_EQ(setup.scale1, 3);
    EXPECT_EQ(setup.scale2, 5);
    EXPECT_EQ(setup.sweep, 3);
    EXPECT_EQ(app.Panel().View(), PlotViewOf(panel, app.Panel().View()));
    EXPECT_FLOAT_EQ(app.Panel().View().scaleMv[1], *ScaleMillivolts(5));
}

TEST_F(FrontPanel, XYSweepSendsLevel2000AndATimeBaseSendsTheSliderLevelAgain) {
    MainFrameTestPeer& app = Connected();
    app.LogTx() = true;
    const wxString before = app.LogText();

    app.Select(app.Sweep(), 0);
    EXPECT_TRUE(app.Panel().View().xyMode);
    app.Scroll(app.SyncLevelSlider(), -300);
    EXPECT_EQ(SentSinceClear(app), (Commands{"%H0\r", "%S00   25 2000\r", "%S00   25 2000\r"}));
    EXPECT_EQ(app.SyncLevel(), -300);

    app.Select(app.Sweep(), 2);
    EXPECT_FALSE(app.Panel().View().xyMode);
    EXPECT_EQ(SentSinceClear(app), (Commands{"%H2\r", "%S00   25 -300\r"}));
    EXPECT_EQ(Added(app, before),
              "TX: %H0\rTX: %S00   25 2000\rTX: %S00   25 2000\rTX: %H2\rTX: %S00   25 -300\r");
}

TEST_F(FrontPanel, SyncControlsKeepFrameAndPanelStateEqualToTheControls) {
    MainFrameTestPeer& app = Connected();
    WaveformPanel& panel = app.Panel();

    app.Select(app.SyncSourceCombo(), 1);
    EXPECT_EQ(app.SyncSource(), 1);
    app.Select(app.SyncPolarityCombo(), 1);
    EXPECT_EQ(app.SyncPolarity(), 1);
    EXPECT_EQ(SentSinceClear(app), (Commands{"%S10   25   50\r", "%S11   25   50\r"}));

    // Every scroll event that changes the value sends its own command,
    // whatever its kind; one that leaves the value as it was sends nothing.
    struct Step {
        wxSlider* slider;
        int value;
        wxEventType type;
        const char* command;  // null: nothing is sent
    };
    const Step steps[] = {
        {app.SyncPosSlider(), 1, wxEVT_SCROLL_THUMBTRACK, "%S11    0   50\r"},
        {app.SyncPosSlider(), 4000, wxEVT_SCROLL_BOTTOM, "%S11 2000   50\r"},
        {app.SyncLevelSlider(), -2000, wxEVT_SCROLL_LINEDOWN, "%S11 2000-2000\r"},
        {app.SyncLevelSlider(), 2000, wxEVT_SCROLL_CHANGED, "%S11 2000 2000\r"},
        {app.SyncLevelSlider(), 2000, wxEVT_SCROLL_THUMBRELEASE, nullptr},
        {app.SyncPosSlider(), 4000, wxEVT_SCROLL_CHANGED, nullptr},
    };
    for (const Step& s : steps) {
        app.Scroll(s.slider, s.value, s.type);
        EXPECT_EQ(SentSinceClear(app), s.command ? Commands{s.command} : Commands{})
            << (s.command ? s.command : "nothing");
        EXPECT_EQ(app.SyncPosition(), app.SyncPosSlider()->GetValue());
        EXPECT_EQ(app.SyncLevel(), app.SyncLevelSlider()->GetValue());
        EXPECT_EQ(panel.View().syncPosition, app.SyncPosition());
        EXPECT_EQ(panel.View().syncLevel, app.SyncLevel());
    }

    // No selection: nothing changes and nothing is sent.
    app.SyncSourceCombo()->SetSelection(wxNOT_FOUND);
    wxCommandEvent event(wxEVT_COMBOBOX, ID_SyncSource);
    event.SetEventObject(app.SyncSourceCombo());
    app.SyncSourceCombo()->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(app.SyncSource(), 1);
    EXPECT_TRUE(SentSinceClear(app).empty());
}

// One arrow-key press on GTK: the step event, then "changed" with the same
// value. The board gets one command per press, and the log echoes it once.
TEST_F(FrontPanel, OneArrowKeyPressOnASyncSliderSendsOneCommand) {
    MainFrameTestPeer& app = Connected();
    app.LogTx() = true;
    const wxString before = app.LogText();
    for (int press = 1; press <= 2; ++press) {
        app.Scroll(app.SyncLevelSlider(), 50 + press, wxEVT_SCROLL_LINEUP);
        app.Scroll(app.SyncLevelSlider(), 50 + press, wxEVT_SCROLL_CHANGED);
        app.Scroll(app.SyncPosSlider(), 50 - press, wxEVT_SCROLL_LINEDOWN);
        app.Scroll(app.SyncPosSlider(), 50 - press, wxEVT_SCROLL_CHANGED);
    }
    const Commands expected = {"%S00   25   51\r", "%S00   24   51\r", "%S00   24   52\r",
                               "%S00   24   52\r"};
    EXPECT_EQ(SentSinceClear(app), expected);
    EXPECT_EQ(Added(app, before),
              "TX: %S00   25   51\rTX: %S00   24   51\rTX: %S00   24   52\r"
              "TX: %S00   24   52\r");
}

TEST_F(FrontPanel, AScaleChangeDiscardsAPartialFrameAndRequestsANewOne) {
    MainFrameTestPeer& app = Connected();
    struct Case {
        wxComboBox* combo;
        int channel;
        int index;
        const char* command;
        float millivolts;
    };
    const Case cases[] = {
        {app.Scale1(), 0, 3, "%X3\r", 2400.0f},
        {app.Scale2(), 1, 7, "%Y7\r", 200.0f},
    };
    for (const Case& c : cases) {
        // Half a frame in, then quiet ticks. The board may not have taken up
        // the request before ours yet, so the fault can land on that one and
        // ours get a whole frame: ask again until a half frame sits buffered.
        bool halfFrameIn = false;
        for (int attempt = 0; attempt < 5 && !halfFrameIn; ++attempt) {
            m_board->InjectFault(Sim::Fault{Sim::Fault::Kind::Truncate, 0});
            app.RequestFrame();
            halfFrameIn = app.TickUntil(
                [&] { return app.BufferedBytes() > 0 && app.QuietTicks() >= 2; }, 1000);
        }
        ASSERT_TRUE(halfFrameIn);
        m_board->ClearReceived();

        app.Select(c.combo, c.index);
        EXPECT_EQ(app.BufferedBytes(), 0u);
        EXPECT_TRUE(app.FramePending());
        EXPECT_EQ(app.QuietTicks(), 0);
        EXPECT_EQ(app.Panel().View().scaleMv[c.channel], c.millivolts);
        EXPECT_EQ(SentSinceClear(app), (Commands{c.command, "%z\r"}));
    }
}

TEST_F(FrontPanel, OnAClosedPortControlsChangeTheViewAndSendNothing) {
    MainFrameTestPeer& app = Connected();
    app.Port().Close();
    app.LogTx() = true;
    const float scale1 = app.Panel().View().scaleMv[0];
    const wxString before = app.LogText();

    app.Select(app.Scale2(), 6);
    EXPECT_EQ(app.Panel().View().scaleMv[1], 400.0f);
    EXPECT_EQ(app.Panel().View().scaleMv[0], scale1);
    app.Select(app.Sweep(), 0);
    EXPECT_TRUE(app.Panel().View().xyMode);
    app.Scroll(app.SyncPosSlider(), 800);
    EXPECT_EQ(app.SyncPosition(), 800);
    app.Click(ID_SigGen1Set);

    // The sweep command goes nowhere but is still echoed; the sync command is
    // skipped; the scale change still asks for a frame.
    EXPECT_EQ(Added(app, before), "Port not open\nTX: %H0\rError: Serial port not open\n");
    EXPECT_TRUE(m_board->Received().empty());
}

TEST_F(FrontPanel, DefaultsResetsControlsAndViewAndSendsTheWholePanel) {
    MainFrameTestPeer& app = Connected();
    WaveformPanel& panel = app.Panel();
    ASSERT_TRUE(app.TickUntilFrame());
    app.Select(app.Scale1(), 5);
    app.Select(app.Scale2(), 2);
    app.Select(app.Sweep(), 0);
    app.Select(app.Probe2(), 1);
    app.Select(app.SyncSourceCombo(), 1);
    app.Select(app.SyncPolarityCombo(), 1);
    app.Scroll(app.SyncPosSlider(), 3000);
    app.Scroll(app.SyncLevelSlider(), -700);
    app.SetChecked(app.HoldCheck(), true);
    app.SetChecked(app.Fft1(), true);
    app.SetChecked(app.Scope2(), false);
    app.Select(app.SigGenWave(1), 4);
    app.Type(app.SigGenFreq(0), "25");
    app.Scroll(app.SigGenAmpl(1), 120);
    app.SetChecked(app.LogTxCheck(), true);
    SentSinceClear(app);
    const wxString before = app.LogText();

    app.Click(ID_Defaults);

    // The board follows the panel, and the frame taken under the old scales
    // and sweep is not drawn under the new labels.
    EXPECT_EQ(SentSinceClear(app),
              (Commands{"%X0\r", "%Y0\r", "%H1\r", "%S00   25   50\r", "%z\r"}));
    EXPECT_EQ(Added(app, before), "TX: %X0\rTX: %Y0\rTX: %H1\rTX: %S00   25   50\r%z\r");
    EXPECT_TRUE(panel.Model().Samples(0).empty());
    // Selector and plot agree: "4.8V" is 4800 mV per division.
    EXPECT_EQ(app.Scale1()->GetSelection(), 0);
    EXPECT_EQ(app.Scale2()->GetSelection(), 0);
    EXPECT_EQ(panel.View().scaleMv[0], 4800.0f);
    EXPECT_EQ(panel.View().scaleMv[1], 4800.0f);
    EXPECT_EQ(app.Sweep()->GetStringSelection(), "62.5 uSec/div");
    EXPECT_EQ(app.Probe1()->GetSelection(), 0);
    EXPECT_EQ(app.Probe2()->GetSelection(), 0);
    EXPECT_EQ(app.SyncSourceCombo()->GetSelection(), 0);
    EXPECT_EQ(app.SyncPolarityCombo()->GetSelection(), 0);
    EXPECT_EQ(app.SyncPosSlider()->GetValue(), 50);
    EXPECT_EQ(app.SyncLevelSlider()->GetValue(), 50);
    EXPECT_EQ(app.SyncSource(), 0);
    EXPECT_EQ(app.SyncPolarity(), 0);
    EXPECT_EQ(app.SyncPosition(), 50);
    EXPECT_EQ(app.SyncLevel(), 50);
    EXPECT_EQ(panel.View().syncPosition, 50);
    EXPECT_EQ(panel.View().syncLevel, 50);
    EXPECT_FALSE(app.HoldCheck()->GetValue());
    EXPECT_FALSE(app.Hold());
    EXPECT_FALSE(app.Fft1()->GetValue());
    EXPECT_FALSE(app.Fft2()->GetValue());
    EXPECT_TRUE(app.Scope1()->GetValue());
    EXPECT_TRUE(app.Scope2()->GetValue());
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_TRUE(panel.View().showTrace[ch]);
        EXPECT_FALSE(panel.View().showSpectrum[ch]);
    }
    EXPECT_FALSE(panel.View().xyMode);
    for (int g = 0; g < 2; ++g) {
        EXPECT_EQ(app.SigGenWave(g)->GetStringSelection(), "Off");
        EXPECT_EQ(app.SigGenFreq(g)->GetValue(), "1000");
        EXPECT_EQ(app.SigGenAmpl(g)->GetValue(), 50);
        EXPECT_EQ(app.SigGenAmplText(g)->GetValue(), "0.50");
    }
    // Log TX is the user's, not part of the defaults.
    EXPECT_TRUE(app.LogTxCheck()->GetValue());
    EXPECT_TRUE(app.LogTx());
}

TEST_F(FrontPanel, LoadingAPresetSendsTheWholePanelAndKeepsOnlyAFrameItDescribes) {
    MainFrameTestPeer& app = Connected();
    ASSERT_TRUE(app.TickUntilFrame());
    SentSinceClear(app);
    std::ofstream(app.PresetsFolder().ToStdString() + "/slow.cfg", std::ios::binary)
        << "Scale1 6\nSweep 5\nSyncLevel -300\n";
    app.RebuildPresetMenu();

    app.Menu(ID_PresetFirst);
    EXPECT_EQ(SentSinceClear(app),
              (Commands{"%X6\r", "%Y0\r", "%H5\r", "%S00   25 -300\r", "%z\r"}));
    EXPECT_TRUE(app.Panel().Model().Samples(0).empty());

    // Loaded again over a frame taken under the same settings: it stays.
    ASSERT_TRUE(app.TickUntilFrame());
    app.Menu(ID_PresetFirst);
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
    const Commands again = SentSinceClear(app);
    ASSERT_GE(again.size(), 5u);
    EXPECT_EQ(Commands(again.end() - 5, again.end()),
              (Commands{"%X6\r", "%Y0\r", "%H5\r", "%S00   25 -300\r", "%z\r"}));
}

TEST_F(FrontPanel, CheckBoxesSetTheirFlagsAndSendNothing) {
    MainFrameTestPeer& app = Connected();
    WaveformPanel& panel = app.Panel();
    struct Case {
        wxCheckBox* box;
        const bool* flag;
    };
    const Case cases[] = {
        {app.Fft1(), &panel.View().showSpectrum[0]},
        {app.Fft2(), &panel.View().showSpectrum[1]},
        {app.Scope1(), &panel.View().showTrace[0]},
        {app.Scope2(), &panel.View().showTrace[1]},
        {app.LogTxCheck(), &app.LogTx()},
    };
    for (const Case& c : cases) {
        for (bool ticked : {!*c.flag, *c.flag}) {
            app.SetChecked(c.box, ticked);
            EXPECT_EQ(*c.flag, ticked) << c.box->GetLabel();
        }
    }
    app.Select(app.Probe1(), 1);
    EXPECT_EQ(app.Probe1()->GetSelection(), 1);
    EXPECT_TRUE(SentSinceClear(app).empty());
}

TEST_F(FrontPanel, HoldStopsTicksFromReadingOrRequesting) {
    MainFrameTestPeer& app = Connected();
    app.SetChecked(app.HoldCheck(), true);
    EXPECT_TRUE(app.Hold());
    app.Tick(12);
    EXPECT_TRUE(app.FramePending());
    EXPECT_EQ(app.QuietTicks(), 0);
    EXPECT_TRUE(app.Panel().Model().Samples(0).empty());

    app.SetChecked(app.HoldCheck(), false);
    EXPECT_FALSE(app.Hold());
    ASSERT_TRUE(app.TickUntilFrame());
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
    ASSERT_TRUE(WaitForCommands(1));
    EXPECT_EQ(m_board->Received(), Commands{"%z\r"});
}

TEST_F(FrontPanel, AmplitudeSlidersChangeOnlyTheirReadOut) {
    MainFrameTestPeer& app = Connected();
    struct Case {
        int generator;
        int value;
        const char* label;
    };
    const Case cases[] = {{0, 0, "0.00"}, {0, 150, "1.50"}, {1, 7, "0.07"}, {1, 99, "0.99"}};
    for (const Case& c : cases) {
        app.Scroll(app.SigGenAmpl(c.generator), c.value);
        EXPECT_EQ(app.SigGenAmplText(c.generator)->GetValue(), c.label);
    }
    EXPECT_EQ(app.SigGenAmplText(0)->GetValue(), "1.50");
    EXPECT_TRUE(SentSinceClear(app).empty());
}

// The amplitude can be typed beside its slider: a value the generator makes
// moves the slider and is what Set sends; anything else is refused by Set
// with a message and sends nothing. The note under the rows says what each
// board generator was sent, not known before any Set, and a change since.
TEST_F(FrontPanel, TypedAmplitudesAndTheNoteOfWhatTheBoardWasSent) {
    MainFrameTestPeer& app = Connected();
    EXPECT_EQ(app.SigGenNote(), "1: setting not known yet    2: setting not known yet");
    EXPECT_GE(app.SigGenAmpl(0)->GetSize().x, 120);

    app.Select(app.SigGenWave(0), 1);
    app.Type(app.SigGenFreq(0), "440");
    app.Type(app.SigGenAmplText(0), "0.8");
    EXPECT_EQ(app.SigGenAmpl(0)->GetValue(), 80);
    EXPECT_EQ(app.SigGenNote(), "1: setting not known yet    2: setting not known yet");
    app.Click(ID_SigGen1Set);
    EXPECT_EQ(app.SigGenAmplText(0)->GetValue(), "0.80");
    ASSERT_TRUE(app.TickUntil([&] { return !app.Acquisition().Settling(); }, 5000));
    EXPECT_EQ(SentSinceClear(app), (Commands{"%G01440.000, 0.800\r", "%z\r"}));
    EXPECT_EQ(app.SigGenNote(), "1: Sine 440 Hz 0.80 V    2: setting not known yet");

    // Beyond the generator, or not a number: refused at Set, nothing sent.
    for (const char* typed : {"1.6", "0,8", "abc", "0.805"}) {
        SCOPED_TRACE(typed);
        app.Type(app.SigGenAmplText(0), typed);
        EXPECT_EQ(app.SigGenNote(), "1: changed, not Set    2: setting not known yet");
        wxTEST_DIALOG(app.Click(ID_SigGen1Set),
                      Testing::ExpectMessage(wxString::Format("Generator 1: \"%s\" is not an "
                                                              "amplitude.\n%s",
                                                              typed, kAmplitudeRange),
                                             "Signal Gen", wxOK | wxICON_ERROR, wxID_OK));
        EXPECT_FALSE(app.Acquisition().Settling());
        EXPECT_EQ(app.SigGenAmpl(0)->GetValue(), 80);
    }
    EXPECT_TRUE(SentSinceClear(app).empty());
}

TEST_F(FrontPanel, GeneratorErrorsAreLoggedAndNothingIsSent) {
    MainFrameTestPeer& app = Connected();
    app.LogTx() = true;  // error lines do not depend on it, and no TX line appears
    struct Case {
        int generator;
        int waveform;
        const char* frequency;
        const char* line;
    };
    const Case cases[] = {
        {0, wxNOT_FOUND, "1000", "Error: Invalid waveform\n"},
        {1, 1, "12abc", "Error: Invalid Freq\n"},
        {0, 1, "", "Error: Invalid Freq\n"},
        {0, 1, "abc", "Error: Invalid Freq\n"},
        {1, 2, "nan", "Error: Invalid Freq\n"},
        {0, 3, "inf", "Error: Invalid Freq\n"},
        {0, 3, "1e999", "Error: Invalid Freq\n"},
        {2, 1, "1000", "Error: No setting field\n"},
    };
    for (const Case& c : cases) {
        if (c.generator < 2) {
            // No selection is none a user can make: it is set on the value.
            app.PanelValue().genWave[static_cast<std::size_t>(c.generator)] = c.waveform;
            app.Type(app.SigGenFreq(c.generator), c.frequency);
        }
        const wxString before = app.LogText();
        app.SendSigGenCommand(c.generator);
        EXPECT_EQ(Added(app, before), c.line) << c.frequency;
        // A refused command starts no pause: acquisition goes on as it was.
        EXPECT_FALSE(app.Acquisition().Settling()) << c.frequency;
        if (c.generator < 2) {
            EXPECT_EQ(app.SigGenFreq(c.generator)->GetValue(), c.frequency);
        }
    }
    app.LogTx() = false;
    EXPECT_TRUE(SentSinceClear(app).empty());
}

// The generator tests pause for a second: the pause is the real one. The Set
// itself returns at once; the ticks carry the pause and the drain.
TEST_F(FrontPanel, GeneratorSetPausesDrainsAndLogsTheDrainedCount) {
    MainFrameTestPeer& app = Connected();
    // A tick decodes the start-up frame and requests the next, which the
    // board answers while the command pauses: that frame is what is drained.
    ASSERT_TRUE(app.TickUntilFrame());
    const std::uint32_t points = app.Panel().Model().Header().Points();
    ASSERT_GE(points, 128u);
    ASSERT_TRUE(WaitForCommands(1));
    m_board->ClearReceived();

    app.Select(app.SigGenWave(0), 1);
    app.Type(app.SigGenFreq(0), "1000");
    app.Scroll(app.SigGenAmpl(0), 50);
    app.SetChecked(app.LogTxCheck(), true);
    const wxString before = app.LogText();
    app.Click(ID_SigGen1Set);
    EXPECT_EQ(Added(app, before), "TX: %G011000.000, 0.500\r");
    EXPECT_TRUE(app.Acquisition().Settling());

    ASSERT_TRUE(app.TickUntil([&] { return !app.Acquisition().Settling(); }, 5000));
    // Acquisition starts afresh with a new request.
    EXPECT_EQ(
        Added(app, before),
        wxString::Format("TX: %%G011000.000, 0.500\rDrained %u bytes\n%%z\r", 128 + 4 * points));
    EXPECT_TRUE(app.FramePending());
    EXPECT_EQ(app.BufferedBytes(), 0u);
    app.SetChecked(app.LogTxCheck(), false);
    EXPECT_EQ(SentSinceClear(app), (Commands{"%G011000.000, 0.500\r", "%z\r"}));
}

TEST_F(FrontPanel, GeneratorSetWithLogTxOffLogsNothingAndClampsOnlyTheCommand) {
    MainFrameTestPeer& app = Connected();
    ASSERT_TRUE(app.TickUntilFrame());  // leaves a frame in flight for the drain
    ASSERT_TRUE(WaitForCommands(1));
    m_board->ClearReceived();
    app.Select(app.SigGenWave(1), 11);
    app.Type(app.SigGenFreq(1), "  0.5");
    app.Scroll(app.SigGenAmpl(1), 150);
    const wxString before = app.LogText();
    app.Click(ID_SigGen2Set);
    ASSERT_TRUE(app.TickUntil([&] { return !app.Acquisition().Settling(); }, 5000));

    EXPECT_EQ(app.LogText(), before);
    EXPECT_EQ(app.SigGenFreq(1)->GetValue(), "  0.5");
    EXPECT_EQ(SentSinceClear(app), (Commands{"%G1; 1.000, 1.500\r", "%z\r"}));
}

// What the user does while the board settles reaches it after the pause, in
// the order it was done, and a second Set pauses again before what follows it.
TEST_F(FrontPanel, ControlsUsedDuringAGeneratorsPauseAreSentAfterItInOrder) {
    MainFrameTestPeer& app = Connected();
    app.SetChecked(app.LogTxCheck(), true);
    app.Select(app.SigGenWave(0), 1);
    app.Type(app.SigGenFreq(0), "1000");
    app.Scroll(app.SigGenAmpl(0), 50);
    app.Select(app.SigGenWave(1), 6);
    app.Type(app.SigGenFreq(1), "250");
    app.Scroll(app.SigGenAmpl(1), 100);
    const wxString before = app.LogText();

    app.Click(ID_SigGen1Set);
    app.Scroll(app.SyncPosSlider(), 800);
    app.Select(app.Scale1(), 3);  // also asks for a frame: left to the end of the pause
    app.Click(ID_SigGen2Set);
    app.Select(app.Sweep(), 2);
    // Only the first command has gone out; the board hears nothing else yet.
    EXPECT_EQ(Added(app, before), "TX: %G011000.000, 0.500\r");
    ASSERT_TRUE(WaitForCommands(1));
    EXPECT_EQ(m_board->Received(), Commands{"%G011000.000, 0.500\r"});

    ASSERT_TRUE(app.TickUntil([&] { return !app.Acquisition().Settling(); }, 8000));
    const Commands expected = {"%G011000.000, 0.500\r",
                               "%S00  400   50\r",
                               "%X3\r",
                               "%G16250.000, 1.000\r",
                               "%H2\r",
                               "%S00  400   50\r",
                               "%z\r"};
    ASSERT_TRUE(WaitForCommands(expected.size()));
    EXPECT_EQ(m_board->Received(), expected);
    // Each went into the log when it went out.
    EXPECT_EQ(Added(app, before).Freq('\r'), expected.size());
}

// "Off" needs no frequency: a field left at something unreadable must not
// keep the user from turning a generator off. Every entry names what the
// board makes of it.
TEST_F(FrontPanel, SetOnOffTurnsTheGeneratorOffWhateverTheFrequencyField) {
    MainFrameTestPeer& app = Connected();
    app.Select(app.SigGenWave(0), 0);
    app.Type(app.SigGenFreq(0), "abc");
    app.Click(ID_SigGen1Set);
    app.Timer().Stop();
    EXPECT_EQ(SentSinceClear(app), Commands{"%G001000.000, 0.500\r"});
    EXPECT_EQ(app.SigGenFreq(0)->GetValue(), "abc");

    for (unsigned i = 0; i < app.SigGenWave(1)->GetCount(); ++i) {
        EXPECT_FALSE(app.SigGenWave(1)->GetString(i).Trim().empty()) << i;
    }
}

}  // namespace
}  // namespace Varnel
