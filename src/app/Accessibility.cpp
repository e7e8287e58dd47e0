// What a screen reader says for each control of the main window. The strip's
// visible labels are short ("Show", "FFT", "Set" twice each) and some
// controls have none at all; these names tell every control apart.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "app/AccessibleName.h"
#include "app/MainFrame.h"
#include "app/NativeLook.h"
#include "display/WaveformPanel.h"

namespace Varnel {

// Needs every control in the table to exist already: each version of SetAccessibleName starts with
// window->SetName, so a null pointer here would be dereferenced. The names are looked up in the
// catalog during this call, which works because App::OnInit picks the language before it makes the
// frame.
void MainFrame::MakeControlsAccessible() {
    ShowKeyboardFocus();
    // Built anew on each call and not static: the pointers belong to this frame and the texts to
    // the language in use, so a static table would keep the first frame's controls.
    const struct {
        wxWindow* control;
        wxString name;
    } names[] = {
        {m_syncLevelSlider, _("Sync level")},
        {m_waveformPanel, _("Scope screen")},
        {m_frameSlider, _("Recording frame")},
        {m_syncPosSlider, _("Sync position")},
        {m_scale1Combo, _("Channel 1 volts per division")},
        {m_probe1Combo, _("Channel 1 probe")},
        {m_scope1Check, _("Show channel 1")},
        {m_fft1Check, _("Channel 1 FFT")},
        {m_scale2Combo, _("Channel 2 volts per division")},
        {m_probe2Combo, _("Channel 2 probe")},
        {m_scope2Check, _("Show channel 2")},
        {m_fft2Check, _("Channel 2 FFT")},
        {m_syncSourceCombo, _("Sync source")},
        {m_syncPolarityCombo, _("Sync polarity")},
        {m_sweepCombo, _("Sweep time per division")},
        {m_holdCheck, _("Hold")},
        {m_sigGen1WaveCombo, _("Generator 1 waveform")},
        {m_sigGen1FreqText, _("Generator 1 frequency in hertz")},
        {m_sigGen1AmplSlider, _("Generator 1 amplitude")},
        {m_sigGenAmplText[0], _("Generator 1 amplitude in volts")},
        {m_sigGen1SetButton, _("Generator 1 Set")},
        {m_sigGen2WaveCombo, _("Generator 2 waveform")},
        {m_sigGen2FreqText, _("Generator 2 frequency in hertz")},
        {m_sigGen2AmplSlider, _("Generator 2 amplitude")},
        {m_sigGenAmplText[1], _("Generator 2 amplitude in volts")},
        {m_sigGen2SetButton, _("Generator 2 Set")},
        {m_portList, _("Serial port")},
        {m_refreshButton, _("Refresh port list")},
        {m_defaultsButton, _("Defaults")},
        {m_logTxCheck, _("Log TX")},
        {m_logText, _("Log pane")},
    };
    // The name also becomes the window's own name on each platform, so a search by window name has
    // to use the translated text.
    for (const auto& n : names) SetAccessibleName(n.control, n.name);
}

}  // namespace Varnel
