// placeholder: being written
#include <wx/wx.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include "app/MainFrame.h"
namespace Varnel {
wxString MainFrame::GetSettingsFolder() const {
    return wxStandardPaths::Get().GetUserConfigDir() + wxFileName::GetPathSeparator() + "Varnel";
}
void MainFrame::MigrateOldSettings() {}
void MainFrame::LoadSettings(const wxString&) {}
bool MainFrame::SaveSettings(const wxString&) { return false; }
}  // namespace Varnel
