// Help > User Guide: the guide installed with the program, in the browser.
#include "app/UserGuide.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/GuidePath.h"
#include "app/MainFrame.h"

namespace Varnel {

namespace {

GuideViewer& Viewer() {
    static GuideViewer viewer = [](const wxString& url) { return wxLaunchDefaultBrowser(url, 0); };
    return viewer;
}

}  // namespace

GuideViewer SetGuideViewer(GuideViewer viewer) {
    GuideViewer previous = std::move(Viewer());
    Viewer() = std::move(viewer);
    return previous;
}

void MainFrame::OnUserGuide(wxCommandEvent&) {
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    const std::optional<std::filesystem::path> guide =
        FindGuide(std::filesystem::u8path(program.GetPath().utf8_string()));
    if (!guide) {
        Log(_("User guide not found beside the program") + "\n");
        return;
    }
    const wxString path = wxString::FromUTF8(guide->u8string());
    if (!Viewer()(wxFileName::FileNameToURL(wxFileName(path))))
        Log(wxString::Format(_("Could not open the user guide: %s"), path) + "\n");
}

}  // namespace Varnel
