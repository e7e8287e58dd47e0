// The View menu's colour items as a user meets them: off at first, the plot
// and its pictures in the chosen palette, the choice kept in view.cfg.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "protocol/FrameEncoder.h"
#include "settings/SettingsFixture.h"

namespace Varnel {
namespace {

class PlotColours : public SettingsFixture {
protected:
    // Makes the frame and puts known samples straight into its panel, with no board involved, so
    // pictures taken later in a test differ by palette alone. Anything the start should read, such
    // as a view.cfg, has to be on disk before this is called.
    MainFrameTestPeer& Showing() {
        MainFrameTestPeer& app = MakeFrame();
        m_frame->Show();
        std::vector<std::int16_t> ch1(1024), ch2(1024);
        for (int i = 0; i < 1024; ++i) {
            // Channel 1 is a square of 256 samples a period, so four periods fill the 1024
            // samples; channel 2 is a ramp from -256 to 255, run through twice.
            ch1[i] = static_cast<std::int16_t>(i % 256 < 128 ? 1200 : -1200);
            ch2[i] = static_cast<std::int16_t>(i % 512 - 256);
        }
        app.Panel().SetFrameData(ch1, ch2, MakeFrameHeader(1024, 4));
        return app;
    }

    // How many pixels of the picture are exactly this colour.
    static int Count(const wxImage& image, Rgb c) {
        int n = 0;
        const unsigned char* p = image.GetData();
        // wxImage keeps its pixels as packed RGB bytes with no padding at the row ends, so one
        // pointer stepping by 3 covers the whole picture. A pixel blended between two colours
        // matches neither.
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3) {
            n += p[0] == c.r && p[1] == c.g && p[2] == c.b;
        }
        return n;
    }
};

TEST_F(PlotColours, PicturesFollowTheChosenPaletteAndTheChoiceIsKept) {
    MainFrameTestPeer& app = Showing();
    wxMenuBar* bar = m_frame->GetMenuBar();
    EXPECT_FALSE(bar->IsChecked(ID_ViewSafeColours));
    EXPECT_FALSE(bar->IsChecked(ID_ViewLightPlot));

    const wxImage classic = app.PlotPicture().ConvertToImage();
    EXPECT_GT(Count(classic, {0, 0, 0}), classic.GetWidth() * classic.GetHeight() / 2);
    EXPECT_GT(Count(classic, Channel1Colour), 100);

    struct Step {
        int item;
        bool safe, light;
    };
    // Every step toggles one item and leaves the other as it was, so the four steps pass through
    // all four combinations and end where they began.
    const Step steps[] = {{ID_ViewSafeColours, true, false},
                          {ID_ViewLightPlot, true, true},
                          {ID_ViewSafeColours, false, true},
                          {ID_ViewLightPlot, false, false}};
    for (const Step& s : steps) {
        app.Menu(s.item);
        EXPECT_EQ(bar->IsChecked(ID_ViewSafeColours), s.safe);
        EXPECT_EQ(bar->IsChecked(ID_ViewLightPlot), s.light);
        const PlotPalette& p = PaletteOf(s.safe, s.light);
        const wxImage picture = app.PlotPicture().ConvertToImage();
        const int pixels = picture.GetWidth() * picture.GetHeight();
        EXPECT_GT(Count(picture, p.background), pixels / 2) << s.safe << s.light;
        EXPECT_GT(Count(picture, p.channel1), 100) << s.safe << s.light;
        EXPECT_GT(Count(picture, p.channel2), 100) << s.safe << s.light;
        // With both options off the palette is the classic one again, where this colour is
        // expected, so its absence is checked for the other three combinations.
        if (s.safe || s.light) {
            EXPECT_EQ(Count(picture, Channel1Colour), 0);
        }
        // The file is read again after every toggle: the choice has to be on disk once the menu
        // command returns, not at exit.
        const std::string view = ReadFile(SettingsFolder() + "/view.cfg");
        EXPECT_EQ(view.find("SafeColours 1") != std::string::npos, s.safe) << view;
        EXPECT_EQ(view.find("LightPlot 1") != std::string::npos, s.light) << view;
    }
    // Both off again: the very picture of the start.
    const wxImage again = app.PlotPicture().ConvertToImage();
    // The comparison below takes its length from the first picture, so a smaller second one would
    // be read past its end.
    ASSERT_EQ(again.GetSize(), classic.GetSize());
    EXPECT_TRUE(std::equal(classic.GetData(),
                           classic.GetData() + classic.GetWidth() * classic.GetHeight() * 3,
                           again.GetData()));
}

TEST_F(PlotColours, TheOptionsComeBackAtTheNextStart) {
    std::filesystem::create_directories(SettingsFolder());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the frame is made.
    std::ofstream(SettingsFolder() + "/view.cfg") << "SafeColours 1\nLightPlot 1\n";
    MainFrameTestPeer& app = Showing();
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_ViewSafeColours));
    EXPECT_TRUE(m_frame->GetMenuBar()->IsChecked(ID_ViewLightPlot));
    EXPECT_TRUE(app.Panel().View().options.safeColours);
    const wxImage picture = app.PlotPicture().ConvertToImage();
    EXPECT_GT(Count(picture, {255, 255, 255}), picture.GetWidth() * picture.GetHeight() / 2);
}

}  // namespace
}  // namespace Varnel
