// The settings file as the running program uses it: written at close, read at
// start, moved in from its older name, and applied to the real controls.
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <filesystem>
#include <fstream>

#include <wx/display.h>

#include "protocol/Commands.h"
#include "settings/SettingsFixture.h"

namespace Varnel {
namespace {

using Testing::ExpectMessage;

// An empty subclass, so the tests run under the suite name Settings while the fixture supplies the
// settings folder, the closing and the scripted dialogs.
class Settings : public SettingsFixture {};

// With no file to read, the window keeps what its construction set up, and making it must not
// create the file: only the close does. The text is compared as a whole, so a new key, a changed
// order or another line end shows up here.
TEST_F(Settings, FirstStartKeepsTheConstructionStateAndCloseWritesAll25Keys) {
    MakeFrame();
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
    EXPECT_EQ(m_frame->GetSize(), wxSize(1320, 800));
    const wxRect screen = wxDisplay(m_frame).GetClientArea();
    const wxPoint position = m_frame->GetPosition();
    // A first start centres the window in the display's client area. With an area of 1920 x 1080
    // at the origin that is (300, 140).
    EXPECT_EQ(position,
              wxPoint(screen.x + (screen.width - 1320) / 2, screen.y + (screen.height - 800) / 2));

    // Size and position have to be read before this call, since CloseFrame sets m_frame to null.
    CloseFrame();
    const std::string expected =
        wxString::Format(
            "Scale1 0\nScale2 0\nSweep 3\nProbe1 0\nProbe2 0\nComPort \nSyncSource 0\n"
            "SyncPolarity 0\nSyncPos 50\nSyncLevel 50\nHold 0\nFFT1 0\nFFT2 0\nScope1 1\n"
            "Scope2 1\nSigGen1Wave 0\nSigGen1Freq 1000\nSigGen1Ampl 0.5\nSigGen2Wave 0\n"
            "SigGen2Freq 1000\nSigGen2Ampl 0.5\nWinX %d\nWinY %d\nWinW 1320\nWinH 800\n",
            position.x, position.y)
            .ToStdString();
    EXPECT_EQ(ReadFile(ConfigFile()), expected);
}

// Every control gets a value other than the one it starts with, so a key that is not written or
// not read back leaves a visible difference. The inner block keeps the first window's peer from
// being used after CloseFrame has reset it.
TEST_F(Settings, CloseAndRestartRestoresTheWindowAndEveryControl) {
    {
        MainFrameTestPeer& app = MakeFrame();
        app.Select(app.Scale1(), 3);
        app.Select(app.Scale2(), 6);
        app.Select(app.Sweep(), 1);
        app.Select(app.Probe1(), 1);
        app.Select(app.Probe2(), 1);
        // The blank inside the name checks that the value runs to the end of the line and does not
        // stop at the next blank.
        savedPortName = "COM 7";
        app.Select(app.SyncSourceCombo(), 1);
        app.Select(app.SyncPolarityCombo(), 1);
        app.Scroll(app.SyncPosSlider(), 1234);
        app.Scroll(app.SyncLevelSlider(), -777);
        // Set on the window's own state and not through the check box. After the restart both the
        // state and the box have to be on.
        app.Hold() = true;
        app.SetChecked(app.Fft1(), true);
        app.SetChecked(app.Fft2(), true);
        app.SetChecked(app.Scope1(), false);
        app.SetChecked(app.Scope2(), false);
        app.Select(app.SigGenWave(0), 5);
        app.Type(app.SigGenFreq(0), "2500");
        app.Scroll(app.SigGenAmpl(0), 125);
        app.Select(app.SigGenWave(1), 11);
        // Text that is not a plain number: the frequency is kept as typed, so it must come back
        // character for character.
        app.Type(app.SigGenFreq(1), "12.5 kHz");
        // Zero is a real setting here and must not be taken for a missing value, which would bring
        // back the starting 50.
        app.Scroll(app.SigGenAmpl(1), 0);
        m_frame->SetSize(100, 120, 900, 600);
        CloseFrame();
    }
    // This variable outlives the window. Without clearing it, the check for "COM 7" below would
    // pass even if the file had never been read.
    savedPortName.clear();

    MainFrameTestPeer& app = MakeFrame();
    EXPECT_EQ(m_frame->GetPosition(), wxPoint(100, 120));
    EXPECT_EQ(m_frame->GetSize(), wxSize(900, 600));
    EXPECT_EQ(app.Scale1()->GetSelection(), 3);
    EXPECT_EQ(app.Scale2()->GetSelection(), 6);
    // It is not enough for the selector to show entry 3: the plot must have taken the matching
    // scale too, which is a fifth of the table's entry.
    EXPECT_FLOAT_EQ(app.Panel().View().scaleMv[0], ScaleTable[3] / 5);
    EXPECT_FLOAT_EQ(app.Panel().View().scaleMv[1], ScaleTable[6] / 5);
    EXPECT_EQ(app.Sweep()->GetSelection(), 1);
    EXPECT_EQ(app.Probe1()->GetSelection(), 1);
    EXPECT_EQ(app.Probe2()->GetSelection(), 1);
    EXPECT_EQ(savedPortName, "COM 7");
    EXPECT_EQ(app.SyncSourceCombo()->GetSelection(), 1);
    EXPECT_EQ(app.SyncSource(), 1);
    EXPECT_EQ(app.SyncPolarityCombo()->GetSelection(), 1);
    EXPECT_EQ(app.SyncPolarity(), 1);
    EXPECT_EQ(app.SyncPosSlider()->GetValue(), 1234);
    EXPECT_EQ(app.SyncPosition(), 1234);
    EXPECT_EQ(app.Panel().View().syncPosition, 1234);
    EXPECT_EQ(app.SyncLevelSlider()->GetValue(), -777);
    EXPECT_EQ(app.SyncLevel(), -777);
    EXPECT_EQ(app.Panel().View().syncLevel, -777);
    EXPECT_TRUE(app.Hold());
    EXPECT_TRUE(app.HoldCheck()->GetValue());
    EXPECT_TRUE(app.Fft1()->GetValue());
    EXPECT_TRUE(app.Fft2()->GetValue());
    EXPECT_EQ(app.Panel().View().showSpectrum, (std::array<bool, 2>{true, true}));
    EXPECT_FALSE(app.Scope1()->GetValue());
    EXPECT_FALSE(app.Scope2()->GetValue());
    EXPECT_EQ(app.Panel().View().showTrace, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(app.SigGenWave(0)->GetSelection(), 5);
    EXPECT_EQ(app.SigGenFreq(0)->GetValue(), "2500");
    EXPECT_EQ(app.SigGenAmpl(0)->GetValue(), 125);
    // The slider counts hundredths of a volt, so 125 reads as 1.25. The read-out must be refreshed
    // along with the slider.
    EXPECT_EQ(app.SigGenAmplText(0)->GetValue(), "1.25");
    EXPECT_EQ(app.SigGenWave(1)->GetSelection(), 11);
    EXPECT_EQ(app.SigGenFreq(1)->GetValue(), "12.5 kHz");
    EXPECT_EQ(app.SigGenAmpl(1)->GetValue(), 0);
    EXPECT_EQ(app.SigGenAmplText(1)->GetValue(), "0.00");
}

// Hold stops the acquisition tick cold. The start-up still sends its one
// request (the connection initialises the board before any tick), but no
// tick reads, retries or requests until the box is cleared.
TEST_F(Settings, HoldInTheFileStartsOnHoldAndNoTickRequestsAFrame) {
    // The file and the board have to be in place before MakeFrame, because the window reads the
    // one and connects to the other as it starts.
    WriteSettingsFile("Hold 1\n");
    StartBoard();
    MainFrameTestPeer& app = MakeFrame();
    EXPECT_TRUE(app.Hold());
    EXPECT_TRUE(app.HoldCheck()->GetValue());
    // Keys that the file does not hold leave their controls in the construction state.
    EXPECT_EQ(app.Scale1()->GetSelection(), 0);
    EXPECT_EQ(app.Sweep()->GetSelection(), 3);
    EXPECT_TRUE(app.Scope1()->GetValue());
    // The start-up sends five commands and ends with the frame request, so the entries at index 5
    // and 6 below are the first ones sent after it.
    ASSERT_TRUE(WaitForCommands(5));
    ASSERT_EQ(m_board->Received().back(), "%z\r");

    app.Tick(25);  // well past the ten ticks after which a request is retried
    // The request stays open because no tick read an answer, and the quiet count stays at 0
    // because a held tick is not even counted towards a retry.
    EXPECT_TRUE(app.FramePending());
    EXPECT_EQ(app.QuietTicks(), 0);
    EXPECT_TRUE(app.Panel().Model().Samples(0).empty());
    // A sync command as a marker: anything the ticks sent would arrive before it.
    app.Scroll(app.SyncPosSlider(), 200);
    ASSERT_TRUE(WaitForCommands(6));
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(m_board->Received()[5].rfind("%S", 0), 0u) << m_board->Received()[5];

    // With the box cleared, the ticks run again until a frame is in, and the next request goes out
    // as the seventh command.
    app.SetChecked(app.HoldCheck(), false);
    ASSERT_TRUE(app.TickUntilFrame());
    ASSERT_TRUE(WaitForCommands(7));
    EXPECT_EQ(m_board->Received()[6], "%z\r");
    EXPECT_FALSE(app.Panel().Model().Samples(0).empty());
}

// The older file is moved and not copied, with its CR LF line ends untouched, and its values apply
// in the same start.
TEST_F(Settings, TheOlderFileIsMovedInOnceAndNeverOverAnExistingOne) {
    const std::string oldFile = ConfigHome() + "/Varnel.cfg";
    std::ofstream(oldFile, std::ios::binary) << "Hold 1\r\nSweep 2\r\n";
    MainFrameTestPeer& first = MakeFrame();
    EXPECT_FALSE(std::filesystem::exists(oldFile));
    EXPECT_EQ(ReadFile(ConfigFile()), "Hold 1\r\nSweep 2\r\n");
    EXPECT_TRUE(first.HoldCheck()->GetValue());
    EXPECT_EQ(first.Sweep()->GetSelection(), 2);
    // CloseFrame would not do here: it writes all 25 keys, and the comparison with the moved text
    // further down would fail.
    DestroyFrame();

    // Sweep 4 differs from the 2 in the current file, so the selector tells which of the two was
    // read.
    std::ofstream(oldFile, std::ios::binary) << "Sweep 4\n";
    MainFrameTestPeer& second = MakeFrame();
    EXPECT_EQ(ReadFile(oldFile), "Sweep 4\n");
    EXPECT_EQ(ReadFile(ConfigFile()), "Hold 1\r\nSweep 2\r\n");
    EXPECT_EQ(second.Sweep()->GetSelection(), 2);
}

// The start must ask for a file and not just for an existing name, or the directory would be moved
// to where the settings file belongs.
TEST_F(Settings, AnOlderNameThatIsNotAFileIsLeftAlone) {
    const std::string oldPath = ConfigHome() + "/Varnel.cfg";
    std::filesystem::create_directories(oldPath);
    MakeFrame();
    EXPECT_TRUE(std::filesystem::is_directory(oldPath));
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
}

TEST_F(Settings, EachUnknownKeyRaisesOneBoxTitledWithTheKeyAndLoadingGoesOn) {
    // Keys are case-sensitive and end at the first blank. "scale1" is therefore unknown, and "
    // Hold 1" has an empty key because its line begins with a blank. The last line is valid and
    // shows that reading went on after the boxes.
    WriteSettingsFile("Scale1 3\nscale1 5\n Hold 1\nBogus some value\nHold 1\n");
    // wxMessageBox adds the information icon to a box given wxOK alone.
    const long style = wxOK | wxICON_INFORMATION;
    // The boxes come up while the window is being made, so MakeFrame has to run inside the macro,
    // and they are expected in the order of the lines. Its return value is lost there, hence
    // m_peer below.
    wxTEST_DIALOG(MakeFrame(), ExpectMessage("Unknown Key", "scale1", style, wxID_OK),
                  ExpectMessage("Unknown Key", "", style, wxID_OK),
                  ExpectMessage("Unknown Key", "Bogus", style, wxID_OK));
    EXPECT_EQ(m_peer->Scale1()->GetSelection(), 3);
    EXPECT_TRUE(m_peer->HoldCheck()->GetValue());
}

// A damaged file (random bytes, thousands of "keys"): three boxes, then one
// that names the file, and the window comes up with what was readable.
TEST_F(Settings, ADamagedFileRaisesAFewBoxesThenOneThatNamesTheFile) {
    std::string junk = "Scale1 3\n";
    // Of the 2000 unknown keys the first three get a box each, which leaves 2000 - 3 = 1997 for
    // the summary.
    for (int i = 0; i < 2000; ++i) junk += "k" + std::to_string(i) + " \xfe\x01\n";
    // A valid line behind all the junk: reading must go on to the end of the file after the single
    // boxes have stopped.
    junk += "Hold 1\n";
    WriteSettingsFile(junk);
    const long style = wxOK | wxICON_INFORMATION;
    const wxString summary = "1997 more unknown keys in " + wxString::FromUTF8(ConfigFile()) +
                             ": the file may be damaged.";
    wxTEST_DIALOG(MakeFrame(), ExpectMessage("Unknown Key", "k0", style, wxID_OK),
                  ExpectMessage("Unknown Key", "k1", style, wxID_OK),
                  ExpectMessage("Unknown Key", "k2", style, wxID_OK),
                  ExpectMessage(summary, "Unknown Key", style, wxID_OK));
    EXPECT_EQ(m_peer->Scale1()->GetSelection(), 3);
    EXPECT_TRUE(m_peer->HoldCheck()->GetValue());
}

// Values outside a control's range never reach the control (GTK would
// assert, and the board would get malformed sync commands); amplitudes are
// limited on the slider but the read-out shows the number as read.
TEST_F(Settings, OutOfRangeLinesAreSkippedAndAmplitudesAreLimited) {
    MainFrameTestPeer& app = MakeFrame();
    // Taken before loading, so that a skipped line can be told from one that set some other value.
    const std::array<float, 2> scaleBefore = app.Panel().View().scaleMv;
    const int levelBefore = app.SyncLevel();
    const std::string path = SettingsFolder() + "/odd.cfg";
    std::ofstream(path, std::ios::binary)
        << "Scale1 9\nSweep 6\nSyncSource 2\nSyncPos 4001\nSyncLevel -2001\n"
           "SigGen1Ampl 2\nSigGen2Ampl -1\nScale2 3\nSyncPos 3.7\n";
    ASSERT_TRUE(app.LoadSettings(path));
    EXPECT_EQ(app.Scale1()->GetSelection(), 0);
    EXPECT_FLOAT_EQ(app.Panel().View().scaleMv[0], scaleBefore[0]);
    EXPECT_EQ(app.Sweep()->GetSelection(), 3);
    EXPECT_EQ(app.SyncSource(), 0);
    EXPECT_EQ(app.SyncLevel(), levelBefore);
    EXPECT_EQ(app.SyncLevelSlider()->GetValue(), 50);
    // The slider ends at 0 and 150 hundredths of a volt, so 2 V stops at 150 and -1 V at 0.
    EXPECT_EQ(app.SigGenAmpl(0)->GetValue(), 150);
    EXPECT_EQ(app.SigGenAmplText(0)->GetValue(), "2.00");
    EXPECT_EQ(app.SigGenAmpl(1)->GetValue(), 0);
    EXPECT_EQ(app.SigGenAmplText(1)->GetValue(), "-1.00");
    EXPECT_EQ(app.Scale2()->GetSelection(), 3);
    EXPECT_FLOAT_EQ(app.Panel().View().scaleMv[1], ScaleTable[3] / 5);
    // The fraction is dropped and not rounded: 3.7 gives 3.
    EXPECT_EQ(app.SyncPosSlider()->GetValue(), 3);
    EXPECT_EQ(app.Panel().View().syncPosition, 3);
}

TEST_F(Settings, StoredGeometryAppliesPerCoordinateAndAMissingFileChangesNothing) {
    MainFrameTestPeer& app = MakeFrame();
    const std::string path = SettingsFolder() + "/geometry.cfg";
    // Only the position is given, so the size must stay at 1320 x 800.
    std::ofstream(path, std::ios::binary) << "WinX 50\nWinY 60\n";
    ASSERT_TRUE(app.LoadSettings(path));
    EXPECT_EQ(m_frame->GetPosition(), wxPoint(50, 60));
    EXPECT_EQ(m_frame->GetSize(), wxSize(1320, 800));

    // -1 is the value of wxDefaultCoord and counts as no coordinate, so x stays at 50. WinY is
    // absent, so y stays at 60, while the size is still applied.
    std::ofstream(path, std::ios::binary) << "WinX -1\nWinW 1000\nWinH 500\n";
    ASSERT_TRUE(app.LoadSettings(path));
    EXPECT_EQ(m_frame->GetPosition(), wxPoint(50, 60));
    EXPECT_EQ(m_frame->GetSize(), wxSize(1000, 500));

    EXPECT_FALSE(app.LoadSettings(SettingsFolder() + "/missing.cfg"));
    EXPECT_EQ(m_frame->GetPosition(), wxPoint(50, 60));
    EXPECT_EQ(m_frame->GetSize(), wxSize(1000, 500));
}

// A save that cannot be completed (here: a file size limit, which fails the
// write as a full disk does, even for root) keeps the previous file whole.
TEST_F(Settings, ASaveThatCannotCompleteLeavesTheOldFileWhole) {
    MainFrameTestPeer& app = MakeFrame();
    const std::string old = "Hold 1\nSweep 2\n";
    // Written after the window has started, so its state does not come from this text and a
    // completed save is sure to differ from it.
    WriteSettingsFile(old);

    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that
    // SaveSettings can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Far less than the text of 25 keys needs. Only the soft limit is lowered, so the process may
    // raise it again without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged after the limit is back, since the limit holds for every file
    // the process writes, a test log included.
    const bool ok = app.SaveSettings(ConfigFile());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(ConfigFile()), old);
    // A temporary file left over from the failed save would turn up in this listing.
    for (const auto& entry : std::filesystem::directory_iterator(SettingsFolder())) {
        EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "config.cfg")
            << entry.path();
    }

    // The same save succeeds once the limit is gone, so the failure came from the limit alone.
    EXPECT_TRUE(app.SaveSettings(ConfigFile()));
    EXPECT_EQ(ReadFile(ConfigFile()).rfind("Scale1 0\n", 0), 0u);
}

}  // namespace
}  // namespace Varnel
