// placeholder: being written
#include <wx/wx.h>
#include "display/WaveformPanel.h"
namespace Varnel {
wxBEGIN_EVENT_TABLE(WaveformPanel, wxPanel)
wxEND_EVENT_TABLE()
WaveformPanel::WaveformPanel(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {}
WaveformPanel::~WaveformPanel() = default;
void WaveformPanel::SetChannelScale(int, float) {}
void WaveformPanel::SetFrameData(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, const FrameHeader& h) { m_samples[0] = a; m_samples[1] = b; m_header = h; }
void WaveformPanel::Draw(wxDC&, const wxSize&) {}
void WaveformPanel::OnPaint(wxPaintEvent&) {}
void WaveformPanel::OnSize(wxSizeEvent&) {}
}  // namespace Varnel
