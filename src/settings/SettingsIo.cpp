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

#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/Commands.h"
#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/FsPath.h"
#include "settings/SettingsFile.h"

namespace Varnel {

namespace {

wxString PathSeparator() {
    return wxString(wxFileName::GetPathSeparators()[0]);
}

// Text values (frequencies, the unknown key) are bytes in the system's narrow
// encoding: the ANSI code page on Windows, UTF-8 elsewhere. Bytes that are not
// valid UTF-8 still come through the C library's conversion.
wxString FromNarrow(const std::string& bytes) {
#ifndef __WINDOWS__
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    if (!utf8.empty() || bytes.empty()) return utf8;
#endif
    return wxString(bytes.data(), wxConvLibc, bytes.size());
}

// Unknown keys that get a box of their own; the rest share one.
constexpr int kUnknownKeyBoxes = 3;

std::string ToNarrow(const wxString& text) {
#ifdef __WINDOWS__
    const wxCharBuffer buffer = text.mb_str(wxConvLibc);
    return std::string(buffer.data(), buffer.length());
#else
    return text.utf8_string();
#endif
}

}  // namespace

wxString MainFrame::GetSettingsFolder() const {
    return wxStandardPaths::Get().GetUserConfigDir() + PathSeparator() + "Varnel";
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
            return "Cannot create folder " + folder + ": " + FromNarrow(reason) + "\n";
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
    const BoardSetup before = PanelBoardSetup();

    int winX = -1;
    int winY = -1;
    int winW = -1;
    int winH = -1;

    auto setScale = [this](wxComboBox* combo, int channel, int n) {
        combo->SetSelection(n);
        if (const std::optional<float> mv = ScaleMillivolts(n)) {
            m_waveformPanel->SetChannelScale(channel, *mv);
        }
    };
    auto setSyncSlider = [this](wxSlider* slider, int& member, std::int32_t& panelMember, int n) {
        slider->SetValue(n);
        member = n;
        panelMember = n;
        m_waveformPanel->Refresh();
    };
    auto setPanelFlag = [this](wxCheckBox* box, bool& panelFlag, bool flag) {
        box->SetValue(flag);
        panelFlag = flag;
        m_waveformPanel->Refresh();
    };
    auto setAmplitude = [](wxSlider* slider, wxStaticText* label, const SettingsEntry& e) {
        slider->SetValue(e.intValue);
        label->SetLabel(FormatAmplitudeLabel(e.volts));
    };

    int unknownKeys = 0;
    for (const SettingsEntry& e : ParseSettings(*text)) {
        if (e.kind == SettingsEntry::Kind::UnknownKey) {
            // The key, not the value, names the box: it is what the user must
            // find. A damaged file holds thousands of them: past the first few
            // they are only counted, for one box that names the file.
            if (++unknownKeys <= kUnknownKeyBoxes) {
                wxMessageBox("Unknown Key", FromNarrow(e.keyText), wxOK, nullptr);
            }
            continue;
        }
        WaveformPanel& panel = *m_waveformPanel;
        switch (e.key) {
            case SettingKey::Scale1:
                setScale(m_scale1Combo, 0, e.intValue);
                break;
            case SettingKey::Scale2:
                setScale(m_scale2Combo, 1, e.intValue);
                break;
            case SettingKey::Sweep:
                m_sweepCombo->SetSelection(e.intValue);
                break;
            case SettingKey::Probe1:
                m_probe1Combo->SetSelection(e.intValue);
                break;
            case SettingKey::Probe2:
                m_probe2Combo->SetSelection(e.intValue);
                break;
            case SettingKey::ComPort:
                savedPortName = e.valueText;
                break;
            case SettingKey::SyncSource:
                m_syncSourceCombo->SetSelection(e.intValue);
                m_syncSource = e.intValue;
                break;
            case SettingKey::SyncPolarity:
                m_syncPolarityCombo->SetSelection(e.intValue);
                m_syncPolarity = e.intValue;
                break;
            case SettingKey::SyncPos:
                setSyncSlider(m_syncPosSlider, m_syncPosition, panel.m_syncPosition, e.intValue);
                break;
            case SettingKey::SyncLevel:
                setSyncSlider(m_syncLevelSlider, m_syncLevel, panel.m_syncLevel, e.intValue);
                break;
            case SettingKey::Hold:
                m_hold = e.flag;
                m_holdCheck->SetValue(e.flag);
                break;
            case SettingKey::FFT1:
                setPanelFlag(m_fft1Check, panel.m_showSpectrum[0], e.flag);
                break;
            case SettingKey::FFT2:
                setPanelFlag(m_fft2Check, panel.m_showSpectrum[1], e.flag);
                break;
            case SettingKey::Scope1:
                setPanelFlag(m_scope1Check, panel.m_showTrace[0], e.flag);
                break;
            case SettingKey::Scope2:
                setPanelFlag(m_scope2Check, panel.m_showTrace[1], e.flag);
                break;
            case SettingKey::SigGen1Wave:
                m_sigGen1WaveCombo->SetSelection(e.intValue);
                break;
            case SettingKey::SigGen2Wave:
                m_sigGen2WaveCombo->SetSelection(e.intValue);
                break;
            case SettingKey::SigGen1Freq:
                m_sigGen1FreqText->ChangeValue(FromNarrow(e.valueText));
                break;
            case SettingKey::SigGen2Freq:
                m_sigGen2FreqText->ChangeValue(FromNarrow(e.valueText));
                break;
            case SettingKey::SigGen1Ampl:
                setAmplitude(m_sigGen1AmplSlider, m_sigGen1AmplLabel, e);
                break;
            case SettingKey::SigGen2Ampl:
                setAmplitude(m_sigGen2AmplSlider, m_sigGen2AmplLabel, e);
                break;
            case SettingKey::WinX:
                winX = e.intValue;
                break;
            case SettingKey::WinY:
                winY = e.intValue;
                break;
            case SettingKey::WinW:
                winW = e.intValue;
                break;
            case SettingKey::WinH:
                winH = e.intValue;
                break;
        }
    }

    if (unknownKeys > kUnknownKeyBoxes) {
        wxMessageBox(wxString::Format("%d more unknown keys in %s: the file may be damaged.",
                                      unknownKeys - kUnknownKeyBoxes, path),
                     "Unknown Key", wxOK, nullptr);
    }

    // -1 keeps that coordinate, by the toolkit's own rule.
    SetSize(winX, winY, winW, winH, wxSIZE_FORCE);
    Move(winX, winY);
    // A window manager places a window that is not shown yet by its own rule
    // (openbox puts it at 0,0), whatever position it was given; at start the
    // stored one is applied again once the window is up.
    if (!IsShown()) CallAfter([this, winX, winY] { Move(winX, winY); });
    // The panel was set as a whole: the board follows it (at start the port
    // is not open yet, and the connection sends it).
    PanelSetAsWhole(before);
    return true;
}

// Writes all 25 values through a temporary file and a rename, so the old file
// stays whole until the new one is complete. False when nothing was replaced.
bool MainFrame::SaveSettings(const wxString& path) {
    SettingsRecord record;
    record.scale1 = m_scale1Combo->GetSelection();
    record.scale2 = m_scale2Combo->GetSelection();
    record.sweep = m_sweepCombo->GetSelection();
    record.probe1 = m_probe1Combo->GetSelection();
    record.probe2 = m_probe2Combo->GetSelection();
    record.comPort = savedPortName;
    record.syncSource = m_syncSourceCombo->GetSelection();
    record.syncPolarity = m_syncPolarityCombo->GetSelection();
    record.syncPos = m_syncPosSlider->GetValue();
    record.syncLevel = m_syncLevelSlider->GetValue();
    record.hold = m_hold;
    record.fft1 = m_fft1Check->GetValue();
    record.fft2 = m_fft2Check->GetValue();
    record.scope1 = m_scope1Check->GetValue();
    record.scope2 = m_scope2Check->GetValue();
    record.sigGen1Wave = m_sigGen1WaveCombo->GetSelection();
    record.sigGen1Freq = ToNarrow(m_sigGen1FreqText->GetValue());
    record.sigGen1Ampl = m_sigGen1AmplSlider->GetValue();
    record.sigGen2Wave = m_sigGen2WaveCombo->GetSelection();
    record.sigGen2Freq = ToNarrow(m_sigGen2FreqText->GetValue());
    record.sigGen2Ampl = m_sigGen2AmplSlider->GetValue();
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
