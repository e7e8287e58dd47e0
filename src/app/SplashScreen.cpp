// placeholder: being written
#include "app/SplashScreen.h"
namespace Varnel {
SplashScreen::SplashScreen() {}
void SplashScreen::OnPaint(wxPaintEvent&) {}
void SplashScreen::ShowForAboutOneSecond() {}
}  // namespace Varnel
