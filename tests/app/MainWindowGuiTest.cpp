// The main window as a new user meets it: the control strip at the default
// size, start-up with a settings folder that cannot be made, and a log pane
// that runs for hours.
#include <filesystem>
#include <fstream>
#include <vector>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "settings/SettingsFixture.h"

namespace Varnel {
namespace {

class MainWindow : public SettingsFixture {
protected:
    void ShowAndSettle() {
        m_frame->Show();
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        m_frame->Layout();
    }
};

// Records what the toolkit would have shown in an error box.
class ErrorRecorder : public wxLog {
public:
    ErrorRecorder() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~ErrorRecorder() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Warning) errors.push_back(message);
    }

private:
    wxLog* m_previous;
};

TEST_F(MainWindow, AtTheDefaultSizeTheWholeStripAndTheLogGroupAreVisible) {
    MainFrameTestPeer& app = MakeFrame();
    ShowAndSettle();
    ASSERT_EQ(m_frame->GetSize(), wxSize(1320, 800));

    wxTextCtrl* log = app.LogPane();
    auto* logBox = dynamic_cast<wxStaticBox*>(log->GetParent());
    ASSERT_NE(logBox, nullptr);
    auto* strip = dynamic_cast<wxScrolled<wxPanel>*>(logBox->GetParent());
    ASSERT_NE(strip, nullptr);

    const wxSize client = strip->GetClientSize();
    EXPECT_LE(strip->GetSizer()->GetMinSize().x, client.x) << "the strip needs a scroll bar";
    EXPECT_LE(strip->GetBestSize().x + 10, m_frame->GetClientSize().x);
    const wxRect visible(wxPoint(0, 0), client);
    const wxRect box = logBox->GetRect();
    EXPECT_TRUE(visible.Contains(box))
        << "Log group at " << box.x << "," << box.y << " size " << box.width << "x" << box.height
        << " in " << client.x << "x" << client.y;
    // The pane itself keeps room for a few lines of text.
    const wxRect pane(log->GetPosition() + box.GetPosition(), log->GetSize());
    EXPECT_TRUE(visible.Contains(pane));
    EXPECT_GE(pane.height, 4 * log->GetCharHeight());

    // Narrower than even two rows of the groups: the strip scrolls sideways
    // and keeps its height.
    m_frame->SetSize(600, 800);
    ShowAndSettle();
    EXPECT_GT(strip->GetVirtualSize().x, strip->GetClientSize().x);
    EXPECT_EQ(strip->GetSize().y, 125);
}

// From 1024 px up every group is in view without scrolling: below the width
// the one row needs, the strip flows into two rows and the plot gives up the
// height; from 1320 px up it is the one row of 125 px as before.
TEST_F(MainWindow, TheStripFlowsIntoTwoRowsBelowTheWidthItNeeds) {
    MainFrameTestPeer& app = MakeFrame();
    auto* logBox = dynamic_cast<wxStaticBox*>(app.LogPane()->GetParent());
    ASSERT_NE(logBox, nullptr);
    auto* strip = dynamic_cast<wxScrolled<wxPanel>*>(logBox->GetParent());
    ASSERT_NE(strip, nullptr);
    const struct {
        int width;
        int rows;
    } cases[] = {{1920, 1}, {1320, 1}, {1250, 2}, {1024, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        m_frame->SetSize(c.width, 768);
        ShowAndSettle();
        EXPECT_EQ(strip->GetSize().y, 125 * c.rows);
        EXPECT_LE(strip->GetVirtualSize().x, strip->GetClientSize().x) << "no sideways scroll";
        const wxRect visible(wxPoint(0, 0), strip->GetClientSize());
        int groups = 0;
        for (wxWindow* child : strip->GetChildren()) {
            auto* box = dynamic_cast<wxStaticBox*>(child);
            if (!box) continue;
            ++groups;
            EXPECT_TRUE(visible.Contains(box->GetRect())) << box->GetLabel();
        }
        EXPECT_EQ(groups, 6);
        // The plot keeps most of the height.
        EXPECT_GT(app.Panel().GetSize().y, 768 / 3);
    }
}

TEST_F(MainWindow, AFileWhereTheSettingsFolderShouldBeIsLoggedNotBoxed) {
    std::ofstream(SettingsFolder()) << "a file in the way\n";
    ErrorRecorder recorder;
    MainFrameTestPeer& app = MakeFrame();
    wxLog::FlushActive();
    EXPECT_TRUE(recorder.errors.empty()) << recorder.errors.front().utf8_string();
    EXPECT_EQ(app.LogText(),
              "Cannot create folder " + SettingsFolder() + ": File exists\nNo port found\n");
    EXPECT_TRUE(app.ListPresets().empty());

    CloseFrame();  // the save at close fails quietly
    wxLog::FlushActive();
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(ReadFile(SettingsFolder()), "a file in the way\n");
}

TEST_F(MainWindow, AFileWhereThePresetsFolderShouldBeIsLoggedAndSettingsStillSave) {
    std::filesystem::create_directories(SettingsFolder());
    std::ofstream(PresetsDir()) << "not a folder\n";
    ErrorRecorder recorder;
    MainFrameTestPeer& app = MakeFrame();
    wxLog::FlushActive();
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(app.LogText(),
              "Cannot create folder " + PresetsDir() + ": File exists\nNo port found\n");
    CloseFrame();
    EXPECT_TRUE(std::filesystem::exists(ConfigFile()));
}

// Hours of Log TX: the pane keeps the newest lines, each message as written.
TEST_F(MainWindow, TheLogPaneKeepsTheNewestLinesExactlyAsWritten) {
    MainFrameTestPeer& app = MakeFrame();
    const char* const ends[] = {"\n", "\r", "\r\n"};
    // The window's own start-up line (no port here) counts as line 0.
    std::vector<wxString> lines{app.LogText()};
    ASSERT_EQ(lines.front(), "No port found\n");
    for (int i = 1; i < 6200; ++i) {
        lines.push_back(wxString::Format("line %d", i) + ends[i % 3]);
        m_frame->Log(lines.back());
    }
    // At 5500 complete lines the oldest 500 go, at lines 5500 and 6000.
    wxString expected;
    for (std::size_t i = 1000; i < lines.size(); ++i) expected += lines[i];
    EXPECT_EQ(app.LogText(), expected);
    EXPECT_EQ(app.LogPane()->GetNumberOfLines(), 5200 + 1);  // and the empty last one

    // A CR LF split over two messages still ends one line.
    m_frame->Log("TX: %z\r");
    m_frame->Log("\nlast\n");
    EXPECT_TRUE(app.LogText().EndsWith("line 6199\rTX: %z\r\nlast\n"));
}

// The keys a user reaches for on a focused slider: Page Up raises each one.
TEST_F(MainWindow, PageUpRaisesEverySlider) {
    MainFrameTestPeer& app = MakeFrame();
    ShowAndSettle();
    wxUIActionSimulator keys;
    for (wxSlider* slider :
         {app.SyncPosSlider(), app.SyncLevelSlider(), app.SigGenAmpl(0), app.SigGenAmpl(1)}) {
        slider->SetValue((slider->GetMin() + slider->GetMax()) / 2);
        const int before = slider->GetValue();
        slider->SetFocus();
        for (int i = 0; i < 200 && wxWindow::FindFocus() != slider; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        ASSERT_EQ(wxWindow::FindFocus(), slider) << slider->GetId();
        keys.Char(WXK_PAGEUP);
        for (int i = 0; i < 200 && slider->GetValue() == before; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        EXPECT_GT(slider->GetValue(), before) << slider->GetId();
    }
}

}  // namespace
}  // namespace Varnel
