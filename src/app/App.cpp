#include "app/App.h"

#include <wx/event.h>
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

void SendUiEventsOnlyWhereAsked() {
    // No window here asks for update-UI events: it sets its controls and
    // menu items from the state as the state changes. Sent to every window
    // on every idle, they were a tenth of the app's time at 20 frames/s.
    // Menus still get theirs as they open.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    // Nor does any window here handle idle events (none of wx's controls
    // that do is used; the ones used do their idle work in OnInternalIdle,
    // which wx calls either way), and their dispatch through every window's
    // event tables on every turn of the loop was another 6 % of the app.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
}

bool App::Initialize(int& argc, wxChar** argv) {
    return StartToolkitWithoutOpenGL([&] { return wxApp::Initialize(argc, argv); });
}

bool App::OnInit() {
    if (!wxApp::OnInit()) return false;
    SelectStandardPathsLayout();
    SendUiEventsOnlyWhereAsked();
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
