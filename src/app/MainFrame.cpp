// placeholder: being written
#include <wx/wx.h>
#include "app/MainFrame.h"
#include "serial/SerialPort.h"
namespace Varnel {
std::string savedPortName;
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
wxEND_EVENT_TABLE()
MainFrame::MainFrame() : wxFrame(nullptr, wxID_ANY, "Varnel") {}
MainFrame::~MainFrame() = default;
void MainFrame::Log(const wxString&) {}
void MainFrame::OnCloseWindow(wxCloseEvent&) {}
void MainFrame::OnMenuClose(wxCommandEvent&) {}
void MainFrame::OnAbout(wxCommandEvent&) {}
void MainFrame::OnWebsite(wxCommandEvent&) {}
}  // namespace Varnel
