// The About dialog's contents and layout, the embedded logo, and the splash
// card's window, hold and drawing.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/hyperlink.h>
#include <wx/mstream.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/Branding.h"
#include "app/ControlIds.h"
#include "app/LogoResource.h"
#include "app/SplashScreen.h"
#include "support/AppFixture.h"
#include "support/ModalExpect.h"

namespace Varnel {
namespace {

using Testing::ExpectInspect;

class AboutDialog : public AppFixture {
protected:
    Testing::NoUnexpectedDialogs m_noUnexpectedDialogs;
};

TEST(Logo, TheEmbeddedLogoIsAPngOf124By176) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(FindLogoPng(&data, &size));
    wxMemoryInputStream stream(data, size);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(stream, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), wxSize(124, 176));
}

TEST_F(AboutDialog, ShowsTheLogoBesideTheTextsAndAnOkButton) {
    MainFrameTestPeer& app = MakeFrame();
    auto inspect = [this](wxDialog* dialog) {
        EXPECT_EQ(dialog->GetParent(), m_frame);
        EXPECT_EQ(dialog->GetTitle(), "About Varnel");
        EXPECT_EQ(dialog->GetName(), "dialog");
        // 420 x 280 at least; larger only where the texts need the room.
        EXPECT_GE(dialog->GetSize().x, 420);
        EXPECT_GE(dialog->GetSize().y, 280);
        EXPECT_EQ(dialog->GetBackgroundColour(), *wxWHITE);
        dialog->Layout();

        wxStaticBitmap* logo = nullptr;
        std::vector<wxStaticText*> texts;
        wxHyperlinkCtrl* link = nullptr;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* b = dynamic_cast<wxStaticBitmap*>(child)) logo = b;
            if (auto* t = dynamic_cast<wxStaticText*>(child)) texts.push_back(t);
            if (auto* h = dynamic_cast<wxHyperlinkCtrl*>(child)) link = h;
        }
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->GetBitmap().GetSize(), wxSize(100, 100));
        EXPECT_EQ(logo->GetPosition().x, 15);

        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0]->GetLabel(), Branding::kProduct);
        EXPECT_EQ(texts[1]->GetLabel(), Branding::kVersion);
        EXPECT_EQ(texts[2]->GetLabel(), Branding::kModel);
        EXPECT_EQ(texts[3]->GetLabel(), Branding::kCopyright);
        EXPECT_EQ(texts[4]->GetLabel(), Branding::kRights);
        EXPECT_NE(wxString(Branding::kRights).Find('\n'), wxNOT_FOUND);
        const wxFont title = texts[0]->GetFont();
        EXPECT_EQ(title.GetPointSize(), 16);
        EXPECT_EQ(title.GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(texts[2]->GetFont().GetStyle(), wxFONTSTYLE_ITALIC);
        EXPECT_EQ(texts[2]->GetFont().GetPointSize(), 10);
        // The text column starts 15 px after the logo's 15 px margin.
        EXPECT_EQ(texts[0]->GetPosition().x, 15 + 100 + 15 + 15);

        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetLabel(), Branding::kMakerUrlShort);
        EXPECT_EQ(link->GetURL(), Branding::kMakerUrl);
        EXPECT_GT(link->GetPosition().y, texts[3]->GetPosition().y);
        EXPECT_LT(link->GetPosition().y, texts[4]->GetPosition().y);

        auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetLabel(), "OK");
        // The row fills what the button leaves; the logo is centred in it.
        const int rowHeight = ok->GetPosition().y;
        EXPECT_LE(std::abs(logo->GetPosition().y + 50 - rowHeight / 2), 1);
        EXPECT_EQ(dialog->GetClientSize().y - ok->GetRect().GetBottom() - 1, 15);
        // Every text is whole: the last line ends above the button, and no
        // text runs past the right edge.
        for (wxStaticText* text : texts) {
            EXPECT_LE(text->GetRect().GetBottom(), ok->GetPosition().y) << text->GetLabel();
            EXPECT_LE(text->GetRect().GetRight(), dialog->GetClientSize().x) << text->GetLabel();
            EXPECT_GE(text->GetSize().y, text->GetBestSize().y) << text->GetLabel();
            EXPECT_GE(text->GetSize().x, text->GetBestSize().x) << text->GetLabel();
        }
    };
    wxTEST_DIALOG(app.Menu(ID_About), ExpectInspect<wxDialog>(inspect, wxID_OK));
}

// Enter in the freshly opened dialog closes it: OK is the default button and
// holds the focus; the link, the first control that takes focus, does not.
TEST_F(AboutDialog, EnterClosesTheDialogInsteadOfOpeningTheBrowser) {
    MainFrameTestPeer& app = MakeFrame();
    auto inspect = [](wxDialog* dialog) {
        auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(dialog->GetDefaultItem(), ok);
        dialog->Show();
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        EXPECT_EQ(wxWindow::FindFocus(), ok);
        dialog->Hide();
    };
    wxTEST_DIALOG(app.Menu(ID_About), ExpectInspect<wxDialog>(inspect, wxID_OK));
}

// The card: 400 x 280, borderless, centred, held about a second while events
// keep flowing, then gone. What it shows is read back from the screen.
TEST(Splash, ShowsTheCardWhileEventsFlowThenDestroysIt) {
    bool inspected = false;
    wxTheApp->CallAfter([&inspected] {
        SplashScreen* splash = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* s = dynamic_cast<SplashScreen*>(window)) splash = s;
        }
        ASSERT_NE(splash, nullptr);
        inspected = true;
        EXPECT_TRUE(splash->IsShown());
        EXPECT_EQ(splash->GetSize(), wxSize(400, 280));
        EXPECT_FALSE(splash->HasFlag(wxCAPTION));
        EXPECT_TRUE(splash->HasFlag(wxBORDER_SIMPLE));
        EXPECT_TRUE(splash->HasFlag(wxFRAME_NO_TASKBAR));
        EXPECT_EQ(splash->GetBackgroundStyle(), wxBG_STYLE_PAINT);
        const wxRect screen = wxDisplay(splash).GetGeometry();
        EXPECT_EQ(splash->GetPosition(), wxPoint(screen.x + (screen.width - 400) / 2,
                                                 screen.y + (screen.height - 280) / 2));

        splash->Refresh();
        splash->Update();
        const wxRect client(splash->ClientToScreen(wxPoint(0, 0)), splash->GetClientSize());
        wxBitmap shot(client.width, client.height);
        {
            wxMemoryDC memory(shot);
            wxScreenDC screenDc;
            memory.Blit(0, 0, client.width, client.height, &screenDc, client.x, client.y);
        }
        const wxImage image = shot.ConvertToImage();
        auto pixel = [&image](int x, int y) {
            return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        };
        const int w = client.width;
        const int h = client.height;
        // The 2-px frame along the edges (where the toolkit puts the pen's
        // two pixels around x = 1 is its own business).
        const wxColour frame(0, 200, 200);
        auto frameWithin = [&](int x0, int y0, int dx, int dy) {
            for (int i = 0; i < 4; ++i) {
                if (pixel(x0 + i * dx, y0 + i * dy) == frame) return true;
            }
            return false;
        };
        EXPECT_TRUE(frameWithin(0, h / 2, 1, 0));
        EXPECT_TRUE(frameWithin(w - 1, h / 2, -1, 0));
        EXPECT_TRUE(frameWithin(w / 2, 0, 0, 1));
        EXPECT_TRUE(frameWithin(w / 2, h - 1, 0, -1));
        const wxColour top = pixel(20, 4);  // the gradient
        const wxColour bottom = pixel(20, h - 5);
        EXPECT_NEAR(top.Blue(), 60, 3);
        EXPECT_NEAR(top.Green(), 30, 2);
        EXPECT_LE(bottom.Blue(), 3);
        // The title: cyan, centred, starting at y = 35.
        int left = w;
        int right = -1;
        int firstRow = h;
        for (int y = 30; y < 78; ++y) {
            for (int x = 0; x < w; ++x) {
                const wxColour c = pixel(x, y);
                if (c.Red() < 40 && c.Green() > 200 && c.Blue() > 200 && x > 3 && x < w - 3) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    firstRow = std::min(firstRow, y);
                }
            }
        }
        ASSERT_GE(right, left);
        EXPECT_LE(std::abs((left + right) - (w - 1)), 4) << left << ".." << right;
        EXPECT_GE(firstRow, 35);
    });

    SplashScreen::ShowForAboutOneSecond();
    EXPECT_TRUE(inspected);
    wxTheApp->ProcessIdle();  // runs the pending deletions
    for (wxWindow* window : wxTopLevelWindows) {
        EXPECT_EQ(dynamic_cast<SplashScreen*>(window), nullptr);
    }
}

}  // namespace
}  // namespace Varnel
