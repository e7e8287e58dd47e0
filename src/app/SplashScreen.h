#pragma once

#include <wx/frame.h>

namespace Varnel {

// The title card shown for about a second before the main window exists.
class SplashScreen : public wxFrame {
public:
    SplashScreen();
    void OnPaint(wxPaintEvent& event);

    // Creates, shows for about one second while servicing events, destroys.
    static void ShowForAboutOneSecond();
};

}  // namespace Varnel
