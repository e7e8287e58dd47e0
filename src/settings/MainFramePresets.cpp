// Presets: named copies of the settings file in the "presets" folder, the
// Load Preset submenu, and the save / load / browse / delete actions.
#include <filesystem>
#include <system_error>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "settings/FsPath.h"

namespace Varnel {

namespace {

wxString PresetWildcard() {
    return _("Config files (*.cfg)") + "|*.cfg";
}

}  // namespace

wxString MainFrame::GetPresetsFolder() const {
    return GetSettingsFolder() + PathSeparator() + "presets";
}

// The preset names in the order the folder listing gives them; read afresh on
// every call, never cached.
std::vector<wxString> MainFrame::ListPresets() const {
    std::vector<wxString> names;
    const wxString folder = GetPresetsFolder();
    if (!wxDirExists(folder)) return names;
    wxDir dir(folder);
    if (!dir.IsOpened()) return names;
    wxString file;
    for (bool found = dir.GetFirst(&file, "*.cfg", wxDIR_FILES); found;
         found = dir.GetNext(&file)) {
        // The listing also yields FIFOs, sockets and devices: only a regular
        // file (or a link to one) can be a preset.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(ToFsPath(folder + PathSeparator() + file), ec)) {
            continue;
        }
        names.push_back(file.BeforeLast('.'));
    }
    return names;
}

// Refills the submenu from the folder: one item per preset (7000 + i), a
// separator when there is any, then "Browse...". Each preset id is bound once
// for the life of the frame, so a click runs OnLoadPresetItem exactly once
// however many rebuilds came before; ids beyond the current list stay bound
// but have no item.
void MainFrame::RebuildPresetMenu() {
    if (!m_loadPresetMenu) return;
    while (m_loadPresetMenu->GetMenuItemCount() > 0) {
        m_loadPresetMenu->Destroy(m_loadPresetMenu->FindItemByPosition(0));
    }
    const std::vector<wxString> names = ListPresets();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int id = ID_PresetFirst + static_cast<int>(i);
        // A menu label takes "&" as the mnemonic mark: "R&D" must not show as "RD".
        wxString label = names[i];
        label.Replace("&", "&&");
        m_loadPresetMenu->Append(id, label, wxEmptyString, wxITEM_NORMAL);
        if (static_cast<int>(i) >= m_boundPresetItems) {
            Bind(wxEVT_MENU, &MainFrame::OnLoadPresetItem, this, id);
            m_boundPresetItems = static_cast<int>(i) + 1;
        }
    }
    if (!names.empty()) m_loadPresetMenu->AppendSeparator();
    m_loadPresetMenu->Append(ID_BrowsePreset, _("Browse..."));
}

// A save that fails says so and logs nothing: logging "Saved preset" for a
// file that was never written would tell the user their set-up is safe.
// Replacing a file is asked here, on the final path: the dialog could only
// check the name as typed, before ".cfg" is added, and "fast" would silently
// replace fast.cfg. No writes and logs nothing.
void MainFrame::OnSavePreset(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Save Preset"), GetPresetsFolder(), wxEmptyString, PresetWildcard(),
                        wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return;
    wxString path = dialog.GetPath();
    if (!path.EndsWith(".cfg")) path += ".cfg";
    if (wxFileExists(path)) {
        const wxString name = wxFileName(path).GetName();
        if (wxMessageBox(wxString::Format(_("Replace preset \"%s\"?"), name), _("Save Preset"),
                         wxYES_NO | wxICON_QUESTION, this) != wxYES) {
            return;
        }
    }
    if (!SaveSettings(path)) {
        wxMessageBox(_("Failed to save preset."), _("Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    RebuildPresetMenu();
    Log(wxString::Format(_("Saved preset: %s"), dialog.GetFilename()) + "\n");
}

// Item i loads whatever stands at position i of the folder listing now, which
// may differ from the label if the folder changed since the last rebuild.
void MainFrame::OnLoadPresetItem(wxCommandEvent& event) {
    const int index = event.GetId() - ID_PresetFirst;
    const std::vector<wxString> names = ListPresets();
    if (index < 0 || index >= static_cast<int>(names.size())) return;
    const wxString& name = names[static_cast<std::size_t>(index)];
    if (!LoadSettings(GetPresetsFolder() + PathSeparator() + name + ".cfg")) {
        wxMessageBox(_("Failed to load preset."), _("Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    Log(wxString::Format(_("Loaded preset: %s"), name) + "\n");
}

void MainFrame::OnBrowsePreset(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Load Preset"), GetPresetsFolder(), wxEmptyString, PresetWildcard(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK) return;
    if (!LoadSettings(dialog.GetPath())) {
        wxMessageBox(_("Failed to load preset."), _("Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    Log(wxString::Format(_("Loaded preset: %s"), dialog.GetFilename()) + "\n");
}

void MainFrame::OnDeletePreset(wxCommandEvent&) {
    const std::vector<wxString> names = ListPresets();
    if (names.empty()) {
        wxMessageBox(_("No presets to delete."), _("Delete Preset"), wxOK | wxICON_INFORMATION,
                     this);
        return;
    }
    wxArrayString choices;
    for (const wxString& name : names) choices.Add(name);
    wxSingleChoiceDialog chooser(this, _("Select preset to delete:"), _("Delete Preset"), choices,
                                 static_cast<void**>(nullptr), wxCHOICEDLG_STYLE,
                                 wxDefaultPosition);
    if (chooser.ShowModal() != wxID_OK) return;

    const wxString name = chooser.GetStringSelection();
    const wxString file = GetPresetsFolder() + PathSeparator() + name + ".cfg";
    if (wxMessageBox(wxString::Format(_("Delete preset \"%s\"?"), name), _("Confirm Delete"),
                     wxYES_NO | wxICON_QUESTION, this) != wxYES) {
        return;
    }
    if (!wxRemoveFile(file)) {
        wxMessageBox(_("Failed to delete preset."), _("Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    RebuildPresetMenu();
    Log(wxString::Format(_("Deleted preset: %s"), name) + "\n");
}

}  // namespace Varnel
