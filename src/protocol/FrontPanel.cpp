// placeholder: being written
#include <wx/wx.h>
#include "app/MainFrame.h"
namespace Varnel {
void MainFrame::InitializeHardware() {}
void MainFrame::OnScale1(wxCommandEvent&) {}
void MainFrame::OnScale2(wxCommandEvent&) {}
void MainFrame::OnScaleChanged(int, wxComboBox*) {}
void MainFrame::OnSweep(wxCommandEvent&) {}
void MainFrame::OnProbe(wxCommandEvent&) {}
void MainFrame::OnSyncSource(wxCommandEvent&) {}
void MainFrame::OnSyncPolarity(wxCommandEvent&) {}
void MainFrame::OnSliderScroll(wxScrollEvent&) {}
void MainFrame::OnHold(wxCommandEvent&) {}
void MainFrame::OnFFT1(wxCommandEvent&) {}
void MainFrame::OnFFT2(wxCommandEvent&) {}
void MainFrame::OnScope1(wxCommandEvent&) {}
void MainFrame::OnScope2(wxCommandEvent&) {}
void MainFrame::OnDefaults(wxCommandEvent&) {}
void MainFrame::OnSigGen1Set(wxCommandEvent&) {}
void MainFrame::OnSigGen2Set(wxCommandEvent&) {}
void MainFrame::OnLogTX(wxCommandEvent&) {}
}  // namespace Varnel
