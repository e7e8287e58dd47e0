// Help > User Guide finds the guide the build rendered and hands it to the
// viewer (no browser starts here); the keys of the scope's common actions
// work their controls as a click would; the plot shows when it has the focus.
#include <fstream>
#include <iterator>
#include <string>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stdpaths.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/GuidePath.h"
#include "app/UserGuide.h"
#include "settings/SettingsFixture.h"

namespace Varnel {
namespace {

class HelpAndKeys : public SettingsFixture {
protected:
    void ShowAndFocus(wxWindow* window) {
        m_frame->Show();
        window->SetFocus();
        for (int i = 0; i < 500 && wxWindow::FindFocus() != window; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        ASSERT_EQ(wxWindow::FindFocus(), window);
    }
    // Yields until `done` holds or about two seconds have gone.
    template <typename Done>
    bool YieldUntil(Done done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        return done();
    }
};

// Keeps the paths the guide was to be shown from, instead of a window; or
// fails as told.
struct ViewerSpy {
    explicit ViewerSpy(wxString failure = wxString()) {
        previous = SetGuideViewer([this, failure](const wxString& path, wxString& why) {
            paths.push_back(path);
            why = failure;
            return failure.empty();
        });
    }
    ~ViewerSpy() { SetGuideViewer(previous); }
    std::vector<wxString> paths;
    GuideViewer previous;
};

TEST_F(HelpAndKeys, UserGuideIsF1InTheHelpMenuAndOpensTheRenderedGuide) {
    MainFrameTestPeer& app = MakeFrame();
    wxMenuItem* item = m_frame->GetMenuBar()->FindItem(ID_UserGuide);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "User Guide");
    const wxAcceleratorEntry* accel = item->GetAccel();
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(accel->GetKeyCode(), WXK_F1);
    EXPECT_EQ(accel->GetFlags(), wxACCEL_NORMAL);
    delete accel;
    // The fixed Help items keep their labels.
    EXPECT_EQ(m_frame->GetMenuBar()->FindItem(ID_About)->GetItemLabelText(), "About Varnel...");

    ViewerSpy viewer;
    app.Menu(ID_UserGuide);
    ASSERT_EQ(viewer.paths.size(), 1u) << app.LogText();
    const wxFileName guide(viewer.paths[0]);
    EXPECT_EQ(guide.GetFullName(), "guide.html");
    std::ifstream in(guide.GetFullPath().utf8_string());
    const std::string html{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(html.find("<title>Varnel"), std::string::npos);
    // Every picture the page shows sits beside it.
    for (std::size_t at = html.find("src=\"guide/"); at != std::string::npos;
         at = html.find("src=\"guide/", at + 1)) {
        const std::string name = html.substr(at + 5, html.find('"', at + 5) - at - 5);
        EXPECT_TRUE(wxFileExists(guide.GetPath() + "/" + wxString::FromUTF8(name))) << name;
    }
}

// No browser is needed: the guide opens in a window of the program's own,
// once however often it is asked for, and a guide that cannot be shown is
// named with what failed.
TEST_F(HelpAndKeys, TheGuideOpensInItsOwnWindowOnce) {
    MainFrameTestPeer& app = MakeFrame();
    m_frame->Show();
    ViewerSpy spy;
    // The program's own viewer, the one the spy stands in for.
    const GuideViewer own = spy.previous;
    app.Menu(ID_UserGuide);
    ASSERT_EQ(spy.paths.size(), 1u);
    wxString why;
    ASSERT_TRUE(own(spy.paths[0], why)) << why;
    wxWindow* window = OpenGuideWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetLabel(), "Varnel User Guide");
    auto* view = dynamic_cast<wxHtmlWindow*>(window->FindWindow("User guide"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetOpenedPageTitle().StartsWith("Varnel")) << view->GetOpenedPageTitle();
    EXPECT_TRUE(view->ToText().Contains("Keys"));
    // Inside the screen it opens on.
    const wxRect area = wxDisplay(wxDisplay::GetFromWindow(window)).GetClientArea();
    EXPECT_TRUE(area.Contains(window->GetRect())) << window->GetRect().width;
    ASSERT_TRUE(own(spy.paths[0], why));
    EXPECT_EQ(OpenGuideWindow(), window) << "asked again, the same window comes forward";

    EXPECT_FALSE(own("/nonexistent/guide.html", why));
    EXPECT_EQ(why, "the file cannot be read");
    window->Destroy();
    wxTheApp->Yield(true);
    EXPECT_EQ(OpenGuideWindow(), nullptr);
}

// Whatever fails, the user is told what and where.
TEST_F(HelpAndKeys, AGuideThatCannotBeShownIsNamedWithWhatFailed) {
    MainFrameTestPeer& app = MakeFrame();
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    const auto guide = FindGuide(std::filesystem::u8path(program.GetPath().utf8_string()));
    ASSERT_TRUE(guide);
    const wxString path = wxString::FromUTF8(guide->u8string());
    ViewerSpy failing("the page could not be read as HTML");
    wxTEST_DIALOG(
        app.Menu(ID_UserGuide),
        Testing::ExpectMessage("The user guide could not be opened: the page could not be "
                               "read as HTML.\n" +
                                   path,
                               "User Guide", wxOK | wxICON_ERROR, wxID_OK));
    EXPECT_EQ(failing.paths, std::vector<wxString>{path});
    EXPECT_TRUE(
        app.LogText().EndsWith("User guide: the page could not be read as HTML: " + path + "\n"));
}

// With the cursors on, the arrows move them and Enter switches the pair,
// but Tab still goes on to the next control, and Shift+Tab back: a keyboard
// user is never held in the plot.
TEST_F(HelpAndKeys, TabLeavesThePlotWithTheCursorsOn) {
    MainFrameTestPeer& app = MakeFrame();
    app.Menu(ID_ViewCursors);
    ASSERT_TRUE(app.Panel().View().options.cursors);
    wxWindow* plot = &app.Panel();
    for (const int modifiers : {wxMOD_NONE, wxMOD_SHIFT}) {
        SCOPED_TRACE(modifiers == wxMOD_NONE ? "Tab" : "Shift+Tab");
        ShowAndFocus(plot);
        const int active = app.Panel().Cursors().activeTime;
        wxUIActionSimulator keys;
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(YieldUntil([&] { return app.Panel().Cursors().activeTime != active; }));
        keys.Char(WXK_TAB, modifiers);
        EXPECT_TRUE(YieldUntil([&] { return wxWindow::FindFocus() != plot; }));
        EXPECT_NE(wxWindow::FindFocus(), nullptr);
    }
    // Space stays Run/Stop with the cursors out.
    ShowAndFocus(plot);
    const bool held = app.Hold();
    wxUIActionSimulator keys;
    keys.Char(WXK_SPACE);
    EXPECT_TRUE(YieldUntil([&] { return app.Hold() != held; }));
}

// Each selector is one stop on the way Tab walks the strip: Tab leaves it for
// another control and Shift+Tab from there comes straight back. Keys typed
// into it never change its text.
TEST_F(HelpAndKeys, EachSelectorIsOneTabStopWhoseTextCannotBeEdited) {
    MainFrameTestPeer& app = MakeFrame();
    wxComboBox* selectors[] = {app.Scale1(),          app.Probe1(),       app.Scale2(),
                               app.Probe2(),          app.Sweep(),        app.SyncSourceCombo(),
                               app.SyncPolarityCombo(), app.SigGenWave(0), app.SigGenWave(1)};
    wxUIActionSimulator keys;
    for (wxComboBox* combo : selectors) {
        SCOPED_TRACE(combo->GetValue().utf8_string());
        ASSERT_NO_FATAL_FAILURE(ShowAndFocus(combo));
        const wxString value = combo->GetValue();
        keys.Char('x');
        keys.Char(WXK_BACK);
        keys.Char(WXK_TAB);
        // The keys arrive in order: once Tab has moved the focus, the
        // letter and the backspace have been handled.
        ASSERT_TRUE(YieldUntil([&] {
            wxWindow* f = wxWindow::FindFocus();
            return f != nullptr && f != combo;
        })) << "Tab did not leave the selector for another control";
        EXPECT_EQ(combo->GetValue(), value);
        keys.Char(WXK_TAB, wxMOD_SHIFT);
        EXPECT_TRUE(YieldUntil([&] { return wxWindow::FindFocus() == combo; }))
            << "Shift+Tab went elsewhere than back to the selector";
    }
}

TEST_F(HelpAndKeys, KeysWorkTheirControlsAsAClickWould) {
    MainFrameTestPeer& app = MakeFrame();
    const struct {
        int id;
        wxComboBox* combo;
        int from, to;  // selection before and after
    } steps[] = {
        {ID_KeySweepNext, app.Sweep(), 3, 4},   {ID_KeySweepPrevious, app.Sweep(), 1, 0},
        {ID_KeySweepNext, app.Sweep(), 5, 5},   {ID_KeySweepPrevious, app.Sweep(), 0, 0},
        {ID_KeyScale1Next, app.Scale1(), 0, 1}, {ID_KeyScale1Previous, app.Scale1(), 7, 6},
        {ID_KeyScale2Next, app.Scale2(), 7, 7}, {ID_KeyScale2Previous, app.Scale2(), 2, 1},
    };
    for (const auto& s : steps) {
        app.Select(s.combo, s.from);
        app.Menu(s.id);
        EXPECT_EQ(s.combo->GetSelection(), s.to) << s.id << " from " << s.from;
    }
    // The handlers ran: the plot follows the sweep and the second scale.
    app.Select(app.Sweep(), 1);
    app.Menu(ID_KeySweepPrevious);
    EXPECT_TRUE(app.Panel().View().xyMode);

    app.Menu(ID_KeyHold);
    EXPECT_TRUE(app.HoldCheck()->GetValue());
    EXPECT_TRUE(app.Hold());
    app.Menu(ID_KeyHold);
    EXPECT_FALSE(app.Hold());
    app.Menu(ID_KeyFft2);
    EXPECT_TRUE(app.Fft2()->GetValue());
    EXPECT_FALSE(app.Fft1()->GetValue());
    EXPECT_TRUE(app.Panel().View().showSpectrum[1]);
}

TEST_F(HelpAndKeys, CtrlHFromAnyControlTogglesHold) {
    MainFrameTestPeer& app = MakeFrame();
    ASSERT_NO_FATAL_FAILURE(ShowAndFocus(app.SigGenFreq(0)));
    wxUIActionSimulator keys;
    keys.Char('H', wxMOD_CONTROL);
    EXPECT_TRUE(YieldUntil([&] { return app.Hold(); }));
    // Ctrl with an arrow on the plot is the window's key, not a cursor's.
    ASSERT_NO_FATAL_FAILURE(ShowAndFocus(&app.Panel()));
    const int sweep = app.Sweep()->GetSelection();
    keys.Char(WXK_RIGHT, wxMOD_CONTROL);
    EXPECT_TRUE(YieldUntil([&] { return app.Sweep()->GetSelection() == sweep + 1; }));
}

TEST_F(HelpAndKeys, ThePlotFramesItselfOnScreenWhileItHasTheFocus) {
    MainFrameTestPeer& app = MakeFrame();
    WaveformPanel& plot = app.Panel();
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxSize size(400, 300);
    auto leftEdge = [&] {
        wxBitmap bitmap(size);
        wxMemoryDC dc(bitmap);
        plot.DrawOnScreen(dc, size);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        return wxColour(image.GetRed(1, 150), image.GetGreen(1, 150), image.GetBlue(1, 150));
    };
    ASSERT_NO_FATAL_FAILURE(ShowAndFocus(&plot));
    EXPECT_EQ(leftEdge(), highlight);
    // The picture for the clipboard and files never carries the frame.
    const wxImage picture = app.PlotPicture().ConvertToImage();
    const int y = picture.GetHeight() / 2;
    EXPECT_NE(wxColour(picture.GetRed(1, y), picture.GetGreen(1, y), picture.GetBlue(1, y)),
              highlight);
    ASSERT_NO_FATAL_FAILURE(ShowAndFocus(app.HoldCheck()));
    EXPECT_NE(leftEdge(), highlight);
}

}  // namespace
}  // namespace Varnel
