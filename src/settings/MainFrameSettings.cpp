// The settings file of the main window: where it lives, the one-time move of
// the older file, and applying / collecting the 25 values. The text format
// itself is SettingsFile.cpp's business; this file only talks to controls.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/textfile.h>

#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"
#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/FsPath.h"
#include "settings/SettingsFile.h"

namespace Varnel {

namespace {

// Unknown keys that get a box of their own; the rest share one.
constexpr int kUnknownKeyBoxes = 3;

}  // namespace

wxString MainFrame::GetSettingsFolder() const {
    return SettingsFolderPath();
}

// Creates the settings folder and the presets folder inside it where they are
// missing. A folder that cannot be made (a file in its place, no rights) gives
// one log line naming it and the reason, never a box at start-up; the program
// carries on without saving there. When the settings folder fails, the
// presets folder inside it cannot be made either and is not tried.
wxString MainFrame::MakeSettingsFolders() {
    for (const wxString& folder : {GetSettingsFolder(), GetPresetsFolder()}) {
        const std::string reason = MakeFolder(ToFsPath(folder));
        if (!reason.empty()) {
            return wxString::Format(_("Cannot create folder %s: %s"), folder, FromNarrow(reason)) +
                   "\n";
        }
    }
    return wxEmptyString;
}

// Moves "Varnel.cfg" from the configuration directory into the settings
// folder as "config.cfg", once: never over an existing config.cfg, and the old
// file goes only after its copy is complete. The copy is written atomically,
// so a crash or a full disk cannot leave a truncated config.cfg that would
// stop the move from being retried at the next start.
void MainFrame::MigrateOldSettings() {
    const wxString oldFile =
        wxStandardPaths::Get().GetUserConfigDir() + PathSeparator() + "Varnel.cfg";
    const wxString newFile = GetSettingsFolder() + PathSeparator() + "config.cfg";
    if (!wxFileExists(oldFile) || wxFileExists(newFile)) return;
    const std::optional<std::string> contents = ReadWholeFile(ToFsPath(oldFile));
    if (!contents) return;
    if (WriteFileAtomically(ToFsPath(newFile), *contents)) wxRemoveFile(oldFile);
}

// Applies every usable line of the file in order; later lines win. Lines with
// unreadable or out-of-range numbers were already dropped by ParseSettings.
// Nothing here raises a control event; the board gets the whole panel once,
// at the end.
// Returns false, having changed nothing, when the file cannot be read.
bool MainFrame::LoadSettings(const wxString& path) {
    const std::optional<std::string> text = ReadWholeFile(ToFsPath(path));
    if (!text) return false;
    const BoardSetup before = BoardSetupOf(m_panel);

    PanelState panel = m_panel;
    int winX = -1;
    int winY = -1;
    int winW = -1;
    int winH = -1;
    int unknownKeys = 0;
    for (const SettingsEntry& e : ParseSettings(*text)) {
        if (e.kind == SettingsEntry::Kind::UnknownKey) {
            // The key, not the value, names the box: it is what the user must
            // find. A damaged file holds thousands of them: past the first few
            // they are only counted, for one box that names the file.
            if (++unknownKeys <= kUnknownKeyBoxes) {
                wxMessageBox(_("Unknown Key"), FromNarrow(e.keyText), wxOK, nullptr);
            }
            continue;
        }
        if (ApplySetting(panel, e)) continue;
        if (e.key == SettingKey::ComPort) savedPortName = e.valueText;
        if (e.key == SettingKey::WinX) winX = e.intValue;
        if (e.key == SettingKey::WinY) winY = e.intValue;
        if (e.key == SettingKey::WinW) winW = e.intValue;
        if (e.key == SettingKey::WinH) winH = e.intValue;
    }
    ShowPanel(panel);

    if (unknownKeys > kUnknownKeyBoxes) {
        // English says "keys" for one too, as it always has; other languages
        // take their own plural forms.
        const int more = unknownKeys - kUnknownKeyBoxes;
        wxMessageBox(
            wxString::Format(wxPLURAL("%d more unknown keys in %s: the file may be damaged.",
                                      "%d more unknown keys in %s: the file may be damaged.", more),
                             more, path),
            _("Unknown Key"), wxOK, nullptr);
    }

    // -1 keeps that coordinate, by the toolkit's own rule.
    PlaceWindow({winX, winY, winW, winH});
    // The panel was set as a whole: the board follows it (at start the port
    // is not open yet, and the connection sends it).
    PanelSetAsWhole(before);
    return true;
}

// Writes all 25 values through a temporary file and a rename, so the old file
// stays whole until the new one is complete. False when nothing was replaced.
bool MainFrame::SaveSettings(const wxString& path) {
    SettingsRecord record = ToRecord(m_panel);
    record.comPort = savedPortName;
    const wxPoint position = GetPosition();
    const wxSize size = GetSize();
    record.winX = position.x;
    record.winY = position.y;
    record.winW = size.x;
    record.winH = size.y;

    const std::string eol = wxString(wxTextFile::GetEOL()).ToStdString();
    return WriteFileAtomically(ToFsPath(path), WriteSettings(record, eol));
}

}  // namespace Varnel
