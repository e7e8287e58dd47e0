#pragma once

#include <wx/app.h>

namespace Varnel {

class App : public wxApp {
public:
    // Starts the toolkit without OpenGL (StartToolkitWithoutOpenGL).
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
};

// Selects the per-user folder layout (XDG on Linux, roaming AppData on
// Windows) before any settings path is built. The app and the tests call it.
void SelectStandardPathsLayout();

// Update-UI and idle events go only to the windows that ask for them (none
// do: every control and menu item is set as the state changes); menus
// opening still get theirs. The app and the GUI tests call it.
void SendUiEventsOnlyWhereAsked();

}  // namespace Varnel
