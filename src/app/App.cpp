#include "app/App.h"

#include <wx/image.h>
#include <wx/stdpaths.h>

#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "app/NativeLook.h"
#include "app/SplashScreen.h"
#include "app/Translations.h"

namespace Varnel {

void SelectStandardPathsLayout() {
    // On Linux the settings live under $XDG_CONFIG_HOME (default ~/.config);
    // Windows keeps its roaming application-data folder either way.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
}

bool App::Initialize(int& argc, wxChar** argv) {
    return StartToolkitWithoutOpenGL([&] { return wxApp::Initialize(argc, argv); });
}

bool App::OnInit() {
    if (!wxApp::OnInit()) return false;
    SelectStandardPathsLayout();
    wxImage::AddHandler(new wxPNGHandler);
    // Before the first window: every text is looked up as it is made.
    const wxString languageProblem = UseLanguage(ChosenLanguage(SettingsFolderPath()));

    SplashScreen::ShowForAboutOneSecond();

    auto* frame = new MainFrame();
    if (!languageProblem.empty()) frame->Log(languageProblem);
    frame->Show(true);
    return true;
}

}  // namespace Varnel
