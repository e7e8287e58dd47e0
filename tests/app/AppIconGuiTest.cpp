// The main window carries the app icon at every size it is drawn at.
#include <wx/iconbndl.h>

#include "app/AppIcon.h"
#include "support/AppFixture.h"

namespace Varnel {
namespace {

class AppIcon : public AppFixture {};

TEST_F(AppIcon, TheMainWindowCarriesEverySizeOfTheIcon) {
    MakeFrame();
    const wxIconBundle& icons = m_frame->GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 7u);
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const wxIcon icon = icons.GetIconOfExactSize(wxSize(side, side));
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetWidth(), side);
        EXPECT_EQ(icon.GetHeight(), side);
    }
}

// Transparent corners, opaque screen: a decoding that dropped the alpha
// channel would put a black square in the task bar.
TEST_F(AppIcon, KeepsItsTransparentBackground) {
    const wxIcon icon = LoadAppIcons().GetIconOfExactSize(wxSize(48, 48));
    ASSERT_TRUE(icon.IsOk());
    wxImage image = wxBitmap(icon).ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.GetAlpha(0, 0), 0);
    EXPECT_EQ(image.GetAlpha(24, 24), 255);
}

}  // namespace
}  // namespace Varnel
