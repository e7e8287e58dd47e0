// placeholder: being written
#include <wx/wx.h>
#include "app/MainFrame.h"
namespace Varnel {
// The presets folder lies inside the settings folder, so MakeSettingsFolders tries the settings
// folder first and stops there if that one cannot be made.
wxString MainFrame::GetPresetsFolder() const { return GetSettingsFolder() + "/presets"; }
std::vector<wxString> MainFrame::ListPresets() const { return {}; }
void MainFrame::RebuildPresetMenu() {}
void MainFrame::OnSavePreset(wxCommandEvent&) {}
void MainFrame::OnLoadPresetItem(wxCommandEvent&) {}
void MainFrame::OnBrowsePreset(wxCommandEvent&) {}
void MainFrame::OnDeletePreset(wxCommandEvent&) {}
}  // namespace Varnel
