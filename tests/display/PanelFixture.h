#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "display/Colours.h"
#include "display/WaveformPanel.h"

namespace Varnel::Testing {

inline bool Is(const wxImage& image, int x, int y, const Rgb& c) {
    return image.GetRed(x, y) == c.r && image.GetGreen(x, y) == c.g && image.GetBlue(x, y) == c.b;
}

// A plot alone in a frame of its own, gone with the test.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "plot");
        m_panel = new WaveformPanel(m_frame, wxID_ANY);
    }
    void TearDown() override { m_frame->Destroy(); }

    wxFrame* m_frame = nullptr;
    WaveformPanel* m_panel = nullptr;
};

}  // namespace Varnel::Testing
