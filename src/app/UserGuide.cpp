// Help > User Guide: the guide installed with the program, in a window of
// its own.
#include "app/UserGuide.h"

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/AppIcon.h"
#include "app/GuidePath.h"
#include "app/MainFrame.h"
#include "app/WindowFit.h"

namespace Varnel {

namespace {

// Set by GuideWindow's constructor and cleared by its destructor, so it is non-null exactly while
// a later request has a window to reuse.
wxFrame* g_guideWindow = nullptr;

// The guide's links to its own sections stay in the view; a link out of it
// (the maker's web site) goes to the browser, quietly when there is none.
class GuideView : public wxHtmlWindow {
public:
    explicit GuideView(wxWindow* parent) : wxHtmlWindow(parent, wxID_ANY) {}

    // Only the two web prefixes leave the program; any other target, such as "#section", goes to
    // the base class, which opens it in this view.
    void OnLinkClicked(const wxHtmlLinkInfo& link) override {
        const wxString href = link.GetHref();
        if (href.StartsWith("http://") || href.StartsWith("https://")) {
            wxLogNull quiet;
            wxLaunchDefaultBrowser(href);
            return;
        }
        wxHtmlWindow::OnLinkClicked(link);
    }
};

// Registers itself in g_guideWindow on construction, so creating one is enough for
// ShowInGuideWindow and OpenGuideWindow to find it.
class GuideWindow : public wxFrame {
public:
    explicit GuideWindow(wxWindow* parent)
        : wxFrame(parent, wxID_ANY, _("Varnel User Guide"), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
        SetIcons(LoadAppIcons());
        m_view = new GuideView(this);
        m_view->SetName(_("User guide"));
        // A page's width to read comfortably, never more than the screen has.
        std::vector<ScreenRect> areas;
        // A parent that lies on no display gives wxNOT_FOUND, and display 0 is used instead.
        const int display = wxDisplay::GetFromWindow(parent);
        const wxRect area =
            wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
        areas.push_back({area.x, area.y, area.width, area.height});
        // The empty geometry means nothing is stored, so FitWindow starts from 900 x 760 and
        // centres it. As the list holds only the parent's display, the guide opens there and not
        // on the primary one. A 1366 x 728 area at 0,0 gives 900 x 728 at 233,0.
        const ScreenRect fit = FitWindow({}, 900, 760, areas);
        SetSize(fit.x, fit.y, fit.width, fit.height);
        g_guideWindow = this;
    }
    ~GuideWindow() override {
        // The comparison keeps the destruction of one window from clearing a pointer that has
        // since moved to another.
        if (g_guideWindow == this) g_guideWindow = nullptr;
    }

    bool Load(const wxString& path) {
        wxLogNull quiet;  // the view's own error boxes say less than we do
        return m_view->LoadFile(wxFileName(path));
    }

private:
    GuideView* m_view = nullptr;
};

// The default viewer. Readability is checked before any window is made, so an unreadable file gets
// its own reason and leaves an open guide as it was.
bool ShowInGuideWindow(const wxString& path, wxString& why) {
    if (!wxFileName::IsFileReadable(path)) {
        why = _("the file cannot be read");
        return false;
    }
    // The cast relies on GuideWindow's constructor being the one place that stores a window here.
    GuideWindow* window = static_cast<GuideWindow*>(g_guideWindow);
    const bool fresh = window == nullptr;
    if (fresh) window = new GuideWindow(wxTheApp->GetTopWindow());
    if (!window->Load(path)) {
        // Only a window made by this call is discarded; one the user already had open stays.
        if (fresh) window->Destroy();
        why = _("the page could not be read as HTML");
        return false;
    }
    window->Show();
    window->Raise();
    return true;
}

// A local static is built on first use, so a viewer can be set at any time without depending on
// initialisation order.
GuideViewer& Viewer() {
    static GuideViewer viewer = ShowInGuideWindow;
    return viewer;
}

}  // namespace

GuideViewer SetGuideViewer(GuideViewer viewer) {
    GuideViewer previous = std::move(Viewer());
    Viewer() = std::move(viewer);
    return previous;
}

wxWindow* OpenGuideWindow() {
    return g_guideWindow;
}

// Both failures, no guide found and a viewer that returns false, end in the same log line and
// message box. For a missing guide the path shown is the first candidate, so the user sees where
// it was expected.
void MainFrame::OnUserGuide(wxCommandEvent&) {
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    const std::filesystem::path folder = std::filesystem::u8path(program.GetPath().utf8_string());
    const std::optional<std::filesystem::path> guide = FindGuide(folder);
    wxString path;
    wxString why;
    if (!guide) {
        const std::vector<std::filesystem::path> candidates = GuideCandidates(folder);
        path = candidates.empty() ? wxString("guide.html")
                                  : wxString::FromUTF8(candidates.front().u8string());
        why = _("the file is not there");
    } else {
        path = wxString::FromUTF8(guide->u8string());
        if (Viewer()(path, why)) return;
    }
    const wxString message =
        wxString::Format(_("The user guide could not be opened: %s."), why) + "\n" + path;
    Log(wxString::Format(_("User guide: %s: %s"), why, path) + "\n");
    wxMessageBox(message, _("User Guide"), wxOK | wxICON_ERROR, this);
}

}  // namespace Varnel
