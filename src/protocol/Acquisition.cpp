// placeholder: being written
#include <wx/wx.h>
#include "app/MainFrame.h"
namespace Varnel {
void MainFrame::OnTimer(wxTimerEvent&) {}
void MainFrame::RequestFrame() {}
void MainFrame::ProcessIncomingData() {}
void MainFrame::ProcessIncomingDataUnguarded() {}
}  // namespace Varnel
