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

void MainFrame::MakeControlsAccessible() {
    ShowKeyboardFocus();
    const struct {
        wxWindow* control;
        const char* name;
    } names[] = {
        {m_syncLevelSlider, "Sync level"},
        {m_waveformPanel, "Scope screen"},
        {m_syncPosSlider, "Sync position"},
        {m_scale1Combo, "Channel 1 volts per division"},
        {m_probe1Combo, "Channel 1 probe"},
        {m_scope1Check, "Show channel 1"},
        {m_fft1Check, "Channel 1 FFT"},
        {m_scale2Combo, "Channel 2 volts per division"},
        {m_probe2Combo, "Channel 2 probe"},
        {m_scope2Check, "Show channel 2"},
        {m_fft2Check, "Channel 2 FFT"},
        {m_syncSourceCombo, "Sync source"},
        {m_syncPolarityCombo, "Sync polarity"},
        {m_sweepCombo, "Sweep time per division"},
        {m_holdCheck, "Hold"},
        {m_sigGen1WaveCombo, "Generator 1 waveform"},
        {m_sigGen1FreqText, "Generator 1 frequency in hertz"},
        {m_sigGen1AmplSlider, "Generator 1 amplitude"},
        {m_sigGenAmplText[0], "Generator 1 amplitude in volts"},
        {m_sigGen1SetButton, "Generator 1 Set"},
        {m_sigGen2WaveCombo, "Generator 2 waveform"},
        {m_sigGen2FreqText, "Generator 2 frequency in hertz"},
        {m_sigGen2AmplSlider, "Generator 2 amplitude"},
        {m_sigGenAmplText[1], "Generator 2 amplitude in volts"},
        {m_sigGen2SetButton, "Generator 2 Set"},
        {m_portList, "Serial port"},
        {m_refreshButton, "Refresh port list"},
        {m_defaultsButton, "Defaults"},
        {m_logTxCheck, "Log TX"},
        {m_logText, "Log pane"},
    };
    for (const auto& n : names) SetAccessibleName(n.control, n.name);
}

}  // namespace Varnel
