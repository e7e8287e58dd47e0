#include "app/SplashScreen.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/font.h>
#include <wx/utils.h>

#include "app/Branding.h"

namespace Varnel {

namespace {

struct CardLine {
    int top;
    const char* text;
    int points;
    wxFontStyle style;
    wxFontWeight weight;
    unsigned char r, g, b;
};

// Top to bottom; each line is centred horizontally on the card.
const CardLine kCardLines[] = {
    {35, Branding::kProduct, 28, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, 0, 255, 255},
    {80, Branding::kModel, 11, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, 200, 200, 200},
    {110, Branding::kVersion, 12, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, 255, 255, 0},
    {145, Branding::kProductLong, 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, 100, 255, 100},
    {190, Branding::kMaker, 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, 180, 180, 180},
    {208, Branding::kMakerUrlShort, 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, 180, 180, 180},
    {245, Branding::kCopyright, 9, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, 120, 120, 120},
};

}  // namespace

SplashScreen::SplashScreen() : wxFrame() {
    Create(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(400, 280), nullptr),
           wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR);
    // The paint handler covers every pixel, so the background is never erased.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SplashScreen::OnPaint, this);
}

void SplashScreen::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    const int w = client.x;
    const int h = client.y;

    dc.GradientFillLinear(wxRect(0, 0, w, h), wxColour(0, 30, 60), *wxBLACK, wxSOUTH);

    dc.SetPen(wxPen(wxColour(0, 200, 200), FromDIP(2), wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(1, 1, w - 2, h - 2);

    for (const CardLine& line : kCardLines) {
        dc.SetFont(
            wxFont(line.points, wxFONTFAMILY_SWISS, line.style, line.weight, false, wxEmptyString));
        dc.SetTextForeground(wxColour(line.r, line.g, line.b));
        const int textWidth = dc.GetTextExtent(line.text).x;
        dc.DrawText(line.text, (w - textWidth) / 2, FromDIP(line.top));
    }
}

// Holds the card for about a second, processing events between short sleeps
// so that it repaints when uncovered. The main window does not exist yet.
void SplashScreen::ShowForAboutOneSecond() {
    auto* splash = new SplashScreen();
    splash->CentreOnScreen(wxBOTH);
    splash->Show(true);
    splash->Update();
    wxYield();
    for (int i = 0; i < 10; ++i) {
        wxMilliSleep(100);
        wxYield();
    }
    splash->Hide();
    splash->Destroy();
}

}  // namespace Varnel
