// placeholder: being written
#include <wx/wx.h>
#include "app/MainFrame.h"
namespace Varnel {
void MainFrame::RefreshPortList() {}
void MainFrame::AutoConnect() {}
void MainFrame::OpenSelectedPort() {}
void MainFrame::OnRefreshPorts(wxCommandEvent&) {}
void MainFrame::OnPortSelected(wxCommandEvent&) {}
}  // namespace Varnel
