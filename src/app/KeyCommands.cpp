// Keys for what a scope's user reaches for most: Hold, a step of the sweep or
// of a channel's scale, a channel's spectrum. Each key works the control it
// stands for and runs the control's own handler, so the panel, the board and
// the saved settings cannot tell a key from a click.
#include <vector>

#include <wx/accel.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "app/ControlIds.h"
#include "app/MainFrame.h"

namespace Varnel {

namespace {

// The keys, as the guide and the README list them. Ctrl with a letter or an
// arrow: none of them is taken by the menus or by the text fields' editing.
constexpr struct {
    int flags;
    int key;
    int id;
} kKeys[] = {
    {wxACCEL_CTRL, 'H', ID_KeyHold},
    {wxACCEL_CTRL, WXK_RIGHT, ID_KeySweepNext},
    {wxACCEL_CTRL, WXK_LEFT, ID_KeySweepPrevious},
    {wxACCEL_CTRL, WXK_UP, ID_KeyScale1Next},
    {wxACCEL_CTRL, WXK_DOWN, ID_KeyScale1Previous},
    {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_UP, ID_KeyScale2Next},
    {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_DOWN, ID_KeyScale2Previous},
    {wxACCEL_CTRL, 'F', ID_KeyFft1},
    {wxACCEL_CTRL | wxACCEL_SHIFT, 'F', ID_KeyFft2},
    // Stepping through an opened recording, as the File menu lists them: the
    // table makes them work wherever the focus is, the plot included.
    {wxACCEL_CTRL, WXK_PAGEDOWN, ID_FrameNext},
    {wxACCEL_CTRL, WXK_PAGEUP, ID_FramePrevious},
    {wxACCEL_CTRL, WXK_HOME, ID_FrameFirst},
    {wxACCEL_CTRL, WXK_END, ID_FrameLast},
    {wxACCEL_CTRL, 'P', ID_FramePlay},
};

// Ticks `box` when the panel has it clear and clears it when ticked, as a
// click would, raising its event.
void Toggle(wxCheckBox* box, bool ticked) {
    box->SetValue(!ticked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(ticked ? 0 : 1);
    box->ProcessWindowEvent(event);
}

// Picks the entry `step` away from the panel's `current` in `combo`'s list
// as the user would, raising its event; nothing past either end.
void Step(wxComboBox* combo, int current, int step) {
    const int next = current + step;
    if (current < 0 || next < 0 || next >= static_cast<int>(combo->GetCount())) return;
    combo->SetSelection(next);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(next);
    event.SetString(combo->GetString(next));
    combo->ProcessWindowEvent(event);
}

}  // namespace

void MainFrame::BindKeyCommands() {
    std::vector<wxAcceleratorEntry> entries;
    for (const auto& k : kKeys) entries.emplace_back(k.flags, k.key, k.id);
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
    Bind(wxEVT_MENU, &MainFrame::OnKeyCommand, this, ID_KeyHold, ID_KeyFft2);
    // Help > User Guide sits in the same identifier block.
    Bind(wxEVT_MENU, &MainFrame::OnUserGuide, this, ID_UserGuide);
}

void MainFrame::OnKeyCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
        case ID_KeyHold:
            Toggle(m_holdCheck, m_panel.hold);
            break;
        case ID_KeySweepNext:
            Step(m_sweepCombo, m_panel.sweep, 1);
            break;
        case ID_KeySweepPrevious:
            Step(m_sweepCombo, m_panel.sweep, -1);
            break;
        // Next in the list is fewer volts per division: a taller trace.
        case ID_KeyScale1Next:
            Step(m_scale1Combo, m_panel.scale[0], 1);
            break;
        case ID_KeyScale1Previous:
            Step(m_scale1Combo, m_panel.scale[0], -1);
            break;
        case ID_KeyScale2Next:
            Step(m_scale2Combo, m_panel.scale[1], 1);
            break;
        case ID_KeyScale2Previous:
            Step(m_scale2Combo, m_panel.scale[1], -1);
            break;
        case ID_KeyFft1:
            Toggle(m_fft1Check, m_panel.fft[0]);
            break;
        case ID_KeyFft2:
            Toggle(m_fft2Check, m_panel.fft[1]);
            break;
        default:
            event.Skip();
            break;
    }
}

}  // namespace Varnel
