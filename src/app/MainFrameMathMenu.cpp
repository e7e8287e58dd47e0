// The Math and References menu (a submenu of View): the math trace M, the reference traces R1 and
// R2 and the phase readout, all off until the user turns them on. The same items appear in the
// plot's context menu. The references are kept in a folder of their own beside config.cfg.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include "analysis/ReferenceCapture.h"
#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "capture/SampleCsv.h"
#include "display/WaveformPanel.h"
#include "protocol/NumberText.h"
#include "settings/AtomicFile.h"
#include "settings/FsPath.h"
#include "text/Translate.h"

namespace Varnel {

namespace {

// A text whose English holds more than ASCII, looked up as the UTF-8 it is.
wxString TrText(const char* english) {
    // Tr hands back UTF-8 bytes. Decoding them explicitly keeps signs such as ∫, · and → intact
    // even where the platform's narrow encoding is not UTF-8.
    return wxString::FromUTF8(Tr(english));
}

// Operation names that are words, not formulas, for the catalog.
[[maybe_unused]] constexpr const char* kOperationWords[] = {wxTRANSLATE("A smoothed")};

// AppendMathItems numbers the operation items ID_MathOpFirst + i and OnMathItem subtracts
// ID_MathOpFirst to get the operation back, so a range of any other length would run into other
// commands' ids or leave an operation out of reach.
static_assert(ID_MathOpLast - ID_MathOpFirst + 1 == kMathOperationCount, "one item per operation");
static_assert(ID_RefLast < 6300, "the Math menu keeps to 6250-6299");

// Packs a slot and an action into one menu id; OnMathItem unpacks it by division and remainder. An
// action must stay below kRefIdsPerSlot, or it would read as one of the next slot's. Slot 1 with
// action 0 gives ID_RefFirst + kRefIdsPerSlot, which divides back to 1, remainder 0.
int RefId(int slot, int action) {
    return ID_RefFirst + slot * kRefIdsPerSlot + action;
}

// A number typed into the dialog: the whole text, full stop or not, blanks
// around it allowed.
bool ReadNumber(const wxString& text, double& out) {
    // Trailing blanks go first because the test below wants the number to end exactly where the
    // text does.
    std::string s = text.ToStdString();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // A comma counts as the decimal mark, not as a thousands separator: "1,5" reads as 1.5 and
    // "1,000" as 1, while "1,000.5" becomes "1.000.5" and is refused for what follows the number.
    for (char& c : s) {
        if (c == ',') c = '.';
    }
    const auto n = ReadLeadingDouble(s);
    // Refuses empty text, text with anything left over such as "12x", and infinity or NaN. out is
    // written only on success, so a caller's value survives a bad entry.
    if (!n || n->end != s.size() || !std::isfinite(n->value)) return false;
    out = n->value;
    return true;
}

// k, c, N, include DC and the unit of M, checked before any of it is taken.
class MathSettingsDialog : public wxDialog {
public:
    // Works on its own copy of the settings, so the caller's stay untouched until it fetches
    // Settings() after wxID_OK. Fields the dialog has no control for, such as the operation and
    // the scale step, ride along in that copy unchanged.
    MathSettingsDialog(wxWindow* parent, const MathSettings& s)
        : wxDialog(parent, wxID_ANY, _("Math Trace Settings")), m_settings(s) {
        auto* grid = new wxFlexGridSizer(2, 6, 10);
        auto add = [&](const wxString& label, wxWindow* control) {
            grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(control, 1, wxEXPAND);
        };
        m_k = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(Format(s.k)));
        m_c = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(Format(s.c)));
        m_n = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", s.smoothSamples));
        m_dc = new wxCheckBox(this, wxID_ANY, TrText("Include DC in ∫A"));
        m_dc->SetValue(s.includeDc);
        m_ownUnit = new wxCheckBox(this, wxID_ANY, _("Unit of my own"));
        // There is no separate flag for a unit of the user's own: a non-empty customUnit is the
        // flag. Read keeps to this by clearing the text when the box is not ticked.
        m_ownUnit->SetValue(!s.customUnit.empty());
        m_unit = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(s.customUnit));
        m_factor = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(Format(s.unitFactor)));
        add(TrText("k (of k·A + c)"), m_k);
        add(TrText("c, volts (of k·A + c)"), m_c);
        add(_("N, samples (of A smoothed)"), m_n);
        grid->Add(m_dc);
        // The grid has two columns and fills row by row. The spacer takes the cell beside the lone
        // check box; without it the next control would land there and every later label would sit
        // in the wrong column.
        grid->AddSpacer(0);
        grid->Add(m_ownUnit);
        grid->AddSpacer(0);
        add(_("Unit (such as mA)"), m_unit);
        add(_("Factor from M's own unit"), m_factor);
        grid->AddGrowableCol(1);
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(grid, 1, wxEXPAND | wxALL, 12);
        top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(top);
        m_k->SetName(_("Math k"));
        m_c->SetName(_("Math c"));
        m_n->SetName(_("Math N"));
        m_unit->SetName(_("Math unit"));
        m_factor->SetName(_("Math unit factor"));
        // This handler runs before the dialog's built-in one for OK, and so decides whether the
        // dialog may close.
        Bind(wxEVT_BUTTON, &MathSettingsDialog::OnOk, this, wxID_OK);
    }

    // Holds the caller's original settings until OnOk has accepted the fields. It refers to a
    // member, so copy it before the dialog is destroyed.
    const MathSettings& Settings() const { return m_settings; }

    // The settings the fields give, or the reason they cannot be used.
    static std::string Read(MathSettings& s, const wxString& k, const wxString& c,
                            const wxString& n, bool dc, bool ownUnit, const wxString& unit,
                            const wxString& factor) {
        // An empty return means the settings are usable. s is filled in as the fields are read, so
        // after an error it may be half changed; pass a copy, as OnOk does.
        if (!ReadNumber(k, s.k)) return Tr("k is not a number.");
        if (!ReadNumber(c, s.c)) return Tr("c is not a number.");
        double samples = 0;
        // The range is checked before the cast below, since converting a double that does not fit
        // an int is undefined. "3.0" passes as 3, while "3.5" differs from its floor and is
        // refused, as are -1 and anything above a million.
        if (!ReadNumber(n, samples) || samples != std::floor(samples) || samples < 0 ||
            samples > 1e6)
            return Tr("N is not a whole number.");
        s.smoothSamples = static_cast<int>(samples);
        s.includeDc = dc;
        // Start from no unit and a factor of 1. With the box unticked these stand, and whatever
        // the unit and factor fields hold is ignored, so a bad factor there does not block OK.
        s.customUnit.clear();
        s.unitFactor = 1.0;
        if (ownUnit) {
            // Blanks are stripped first, so a unit typed as spaces alone counts as empty and is
            // refused below. The UTF-8 conversion keeps units with signs beyond ASCII.
            s.customUnit = unit.Strip(wxString::both).ToStdString(wxConvUTF8);
            if (!ReadNumber(factor, s.unitFactor)) return Tr("The unit's factor is not a number.");
            if (s.customUnit.empty()) return Tr("The unit is empty: type one, such as mA.");
        }
        // The fields parse one by one by now; this last check judges the settings as a whole, and
        // its message, if there is one, goes to the user like the others.
        return CheckMathSettings(s);
    }

private:
    // %g gives up to six significant digits and drops trailing zeros: 2.50 shows as 2.5, and
    // 1234567 as 1.23457e+06. snprintf writes the C locale's decimal mark, which may be a comma,
    // hence the pass through PointDecimal.
    static std::string Format(double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%g", v);
        return PointDecimal(text);
    }

    void OnOk(wxCommandEvent& event) {
        // Read may stop halfway, so it fills a scratch copy and m_settings is replaced only after
        // every field has passed.
        MathSettings s = m_settings;
        const std::string why =
            Read(s, m_k->GetValue(), m_c->GetValue(), m_n->GetValue(), m_dc->GetValue(),
                 m_ownUnit->GetValue(), m_unit->GetValue(), m_factor->GetValue());
        if (!why.empty()) {
            // The fields stay as typed, so the user can mend them.
            wxMessageBox(wxString::FromUTF8(why) + "\n" + _("Nothing was changed."),
                         _("Math Trace Settings"), wxOK | wxICON_WARNING, this);
            // Returning without Skip keeps the event from the dialog's own OK handling, so the
            // dialog stays open.
            return;
        }
        m_settings = s;
        // Lets the event go on to the dialog's own OK handling, which ends ShowModal with wxID_OK.
        event.Skip();
    }

    MathSettings m_settings;
    // The controls are children of the dialog, which destroys them with itself; these pointers own
    // nothing.
    wxTextCtrl* m_k;
    wxTextCtrl* m_c;
    wxTextCtrl* m_n;
    wxCheckBox* m_dc;
    wxCheckBox* m_ownUnit;
    wxTextCtrl* m_unit;
    wxTextCtrl* m_factor;
};

}  // namespace

void MainFrame::AppendMathItems(wxMenu& menu) const {
    menu.AppendCheckItem(ID_MathShow, _("Math Trace M"),
                         _("Show the math trace M, computed from both channels"));
    auto* operations = new wxMenu;
    for (int i = 0; i < kMathOperationCount; ++i) {
        // The loop index serves both as the operation's enum value and as the id's offset, so the
        // menu follows the order of the enum.
        operations->AppendRadioItem(ID_MathOpFirst + i,
                                    TrText(MathOperationTitle(MathOperation(i))));
    }
    menu.AppendSubMenu(operations, _("M Operation"),
                       _("What M computes from channel A (1) and B (2)"));
    menu.Append(ID_MathSettings, _("M Settings..."),
                TrText("k and c of k·A + c, N of A smoothed, DC in ∫A, and M's unit"));
    menu.Append(ID_MathScaleUp, _("M Scale Up"), _("More units per division: a smaller M"));
    menu.Append(ID_MathScaleDown, _("M Scale Down"), _("Fewer units per division: a larger M"));
    menu.AppendCheckItem(ID_MathScaleFit, _("M Scale to Fit"),
                         _("Pick M's scale to fit each frame"));
    menu.AppendCheckItem(ID_MathSpectrum, _("Spectrum of M"),
                         _("Draw M's spectrum with the channels'"));
    // Neighbouring radio items form one group. The check items before and after these three keep
    // the group apart; a radio item added next to them would join it.
    menu.AppendRadioItem(ID_MathXYOff, _("X-Y: CH2 against CH1"), _("The X-Y figure as ever"));
    menu.AppendRadioItem(ID_MathXYA, _("X-Y: M against CH1"),
                         _("In X-Y, draw M against channel 1 too"));
    menu.AppendRadioItem(ID_MathXYB, _("X-Y: M against CH2"),
                         _("In X-Y, draw M against channel 2 too"));
    menu.AppendCheckItem(ID_MathCursors, _("Voltage Cursors on M"),
                         _("Read the voltage cursors in M's unit"));
    menu.AppendCheckItem(ID_MathPhase, TrText("Phase A→B in the Readout"),
                         _("The phase and delay from channel 1 to channel 2"));
    for (int slot = 0; slot < kReferenceSlots; ++slot) {
        menu.AppendSeparator();
        const wxString r = wxString::Format("R%d", slot + 1);
        // Each pattern is translated whole, with %s where the slot's name goes, so a language can
        // put R1 or R2 wherever its grammar wants it.
        const auto with = [&r](const wxString& pattern) { return wxString::Format(pattern, r); };
        menu.Append(RefId(slot, kRefStoreCh1), with(_("Store %s from CH1")),
                    with(_("Keep channel 1's trace on screen as %s")));
        menu.Append(RefId(slot, kRefStoreCh2), with(_("Store %s from CH2")),
                    with(_("Keep channel 2's trace on screen as %s")));
        menu.Append(RefId(slot, kRefStoreM), with(_("Store %s from M")),
                    with(_("Keep M on screen as %s")));
        menu.Append(RefId(slot, kRefLoadCh1), with(_("Load %s from a Capture's CH1...")),
                    with(_("Channel 1 of a capture file (.sr or .csv) as %s")));
        menu.Append(RefId(slot, kRefLoadCh2), with(_("Load %s from a Capture's CH2...")),
                    with(_("Channel 2 of a capture file (.sr or .csv) as %s")));
        menu.AppendCheckItem(RefId(slot, kRefShow), with(_("Show %s")),
                             with(_("Draw %s under the traces")));
        menu.Append(RefId(slot, kRefClear), with(_("Clear %s")), with(_("Forget %s")));
    }
    // Must come last: the ticks are set by id, so every item has to be in the menu already.
    CheckMathItems(menu);
}

template <class Menu>
void MainFrame::CheckMathItems(Menu& menu) const {
    // Compiles for both wxMenu and wxMenuBar, which offer the same Check and Enable by id and also
    // find items inside submenus. That lets the context menu and the menu bar take their state
    // from the same code.
    const MathSettings& m = m_extras.math;
    menu.Check(ID_MathShow, m.on);
    // Ticking one radio item unticks the rest of its group, so only the chosen one is named, here
    // and for X-Y below.
    menu.Check(ID_MathOpFirst + static_cast<int>(m.operation), true);
    // A negative scaleIndex means that the scale is fitted to each frame; zero and up is a step
    // the user has fixed.
    menu.Check(ID_MathScaleFit, m.scaleIndex < 0);
    menu.Check(ID_MathSpectrum, m_extras.mathSpectrum);
    menu.Check(m_extras.mathXY == MathXY::Off        ? ID_MathXYOff
               : m_extras.mathXY == MathXY::AgainstA ? ID_MathXYA
                                                     : ID_MathXYB,
               true);
    menu.Check(ID_MathCursors, m_viewOptions.cursorChannel == kMathCursorChannel);
    menu.Check(ID_MathPhase, m_extras.phase);
    for (int slot = 0; slot < kReferenceSlots; ++slot) {
        // An empty slot has nothing to show or clear, so both items are greyed and Show is
        // unticked whatever its shown flag says.
        const bool have = !m_references[slot].Empty();
        menu.Check(RefId(slot, kRefShow), have && m_references[slot].shown);
        menu.Enable(RefId(slot, kRefShow), have);
        menu.Enable(RefId(slot, kRefClear), have);
    }
}

void MainFrame::AppendMathSubmenu(wxMenu& menu) const {
    auto* math = new wxMenu;
    AppendMathItems(*math);
    // The parent menu takes ownership of the submenu, so it is not deleted here.
    menu.AppendSubMenu(math, _("Math and References"),
                       _("The math trace M, the reference traces R1 and R2, and the phase"));
}

void MainFrame::BindMathCommands() {
    // One handler covers the whole id range, both ends included. An id given to some other command
    // between ID_MathShow and ID_RefLast would arrive in OnMathItem as well.
    Bind(wxEVT_MENU, &MainFrame::OnMathItem, this, ID_MathShow, ID_RefLast);
}

void MainFrame::OnMathItem(wxCommandEvent& event) {
    // The new state is worked out from the members, not from the event's tick, so the menu bar and
    // the context menu behave alike. ApplyExtras then sets the menu bar's ticks from the result.
    const int id = event.GetId();
    MathSettings& m = m_extras.math;
    if (id >= ID_MathOpFirst && id <= ID_MathOpLast) {
        m.operation = static_cast<MathOperation>(id - ID_MathOpFirst);
        m.on = true;  // picking what M computes is asking to see it
    } else if (id >= ID_RefFirst && id <= ID_RefLast) {
        // Undoes RefId: the quotient is the slot, the remainder the action.
        const int slot = (id - ID_RefFirst) / kRefIdsPerSlot;
        OnReferenceItem(slot, (id - ID_RefFirst) % kRefIdsPerSlot);
    } else {
        switch (id) {
            case ID_MathShow:
                m.on = !m.on;
                break;
            case ID_MathSettings: {
                MathSettingsDialog dialog(this, m);
                if (dialog.ShowModal() == wxID_OK) m = dialog.Settings();
                break;
            }
            // Either command also ends fitting, because the clamped result is never negative. If
            // fitting had settled on step 4, Up fixes step 5 and Down step 3; at either end of the
            // range the step stays where it is.
            case ID_MathScaleUp:
            case ID_MathScaleDown:
                // From the step in use, fitted or not.
                m.scaleIndex = std::clamp(FitMathScaleIndexNow() + (id == ID_MathScaleUp ? 1 : -1),
                                          0, kMathScaleSteps - 1);
                break;
            case ID_MathScaleFit:
                // Switching fitting off freezes the step it had reached, so M does not jump in
                // size at that moment.
                m.scaleIndex = m.scaleIndex < 0 ? FitMathScaleIndexNow() : -1;
                break;
            case ID_MathSpectrum:
                m_extras.mathSpectrum = !m_extras.mathSpectrum;
                break;
            case ID_MathXYOff:
                m_extras.mathXY = MathXY::Off;
                break;
            case ID_MathXYA:
                m_extras.mathXY = MathXY::AgainstA;
                break;
            case ID_MathXYB:
                m_extras.mathXY = MathXY::AgainstB;
                break;
            case ID_MathCursors:
                // The cursors' channel belongs to the view options, not to m_extras, so it needs
                // ApplyViewOptions as well as the ApplyExtras below. Switching off goes to channel
                // 0, whichever channel was read before.
                m_viewOptions.cursorChannel =
                    m_viewOptions.cursorChannel == kMathCursorChannel ? 0 : kMathCursorChannel;
                ApplyViewOptions();
                break;
            case ID_MathPhase:
                m_extras.phase = !m_extras.phase;
                break;
            default:
                break;
        }
    }
    ApplyExtras();
    // Kept on every change, as view.cfg is; a file that cannot be written
    // fails silently, like config.cfg.
    WriteFileAtomically(ToFsPath(GetSettingsFolder() + PathSeparator() + kMathOptionsFileName),
                        WriteMathOptions(m_extras));
}

int MainFrame::FitMathScaleIndexNow() const {
    // Asks the plot's model, which holds the step M is drawn with, since m_extras holds only a
    // negative number while fitting. Without a panel it falls back to the step for a trace of zero
    // volts.
    return m_waveformPanel ? m_waveformPanel->Model().Extras().Math().scaleIndex
                           : FitMathScale(0.0);
}

// Brings the menu bar's items and the plot in line with M and the
// references; the context menu reads them each time it opens.
void MainFrame::ApplyExtras() {
    // The menu bar and the panel are tested separately, so whichever exists is brought up to date.
    if (wxMenuBar* bar = GetMenuBar()) CheckMathItems(*bar);
    if (!m_waveformPanel) return;
    m_waveformPanel->SetExtras(m_extras);
    for (int slot = 0; slot < kReferenceSlots; ++slot) {
        m_waveformPanel->SetReference(slot, m_references[slot]);
    }
}

void MainFrame::OnReferenceItem(int slot, int action) {
    const wxString name = wxString::Format("R%d", slot + 1);
    // Each case builds the new reference in this local, and each refusal or cancel returns before
    // the assignment at the end, so the slot keeps its old trace. Left untouched, r is the empty
    // reference that Clear stores.
    ReferenceTrace r;
    const std::string now = LocalTimestamp(std::time(nullptr));
    switch (action) {
        case kRefStoreCh1:
        case kRefStoreCh2: {
            const int c = action == kRefStoreCh1 ? 0 : 1;
            const PlotModel& model = m_waveformPanel->Model();
            const std::vector<std::int16_t>& s = model.Samples(c);
            if (s.empty()) {
                wxMessageBox(wxString::Format(_("There is no trace of CH%d on screen to store. "
                                                "%s is as it was."),
                                              c + 1, name),
                             wxString::Format(_("Store %s"), name), wxOK | wxICON_INFORMATION,
                             this);
                return;
            }
            // The samples are raw counts, so the volts per count and the sample time come from the
            // header of the frame on screen, while the sweep and the probe factor come from the
            // panel's present settings.
            r = ReferenceFromChannel(s.data(), s.size(), VoltsPerCount(model.Header(), c), c,
                                     m_panel.sweep, SampleSeconds(model.Header()),
                                     ProbeFactors(m_panel)[c], now);
            break;
        }
        case kRefStoreM: {
            const PlotModel& model = m_waveformPanel->Model();
            // Asks the plot whether M is drawn, not whether the menu has it switched on, because
            // the trace to be stored is the plot's own.
            if (!model.Extras().MathShown()) {
                wxMessageBox(
                    wxString::Format(
                        _("M is not on screen: turn on Math Trace M first. %s is as it was."),
                        name),
                    wxString::Format(_("Store %s"), name), wxOK | wxICON_INFORMATION, this);
                return;
            }
            r = ReferenceFromMath(model.Extras().Math(), m_extras.math, m_panel.sweep,
                                  SampleSeconds(model.Header()), now);
            break;
        }
        case kRefLoadCh1:
        case kRefLoadCh2: {
            wxFileDialog dialog(
                this, wxString::Format(_("Load %s from a capture"), name), wxEmptyString,
                wxEmptyString,
                _("Captures (*.sr;*.csv)") + "|*.sr;*.SR;*.csv;*.CSV|" + _("All files") + "|*",
                wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            if (dialog.ShowModal() != wxID_OK) return;
            // LoadReferenceFrom fills the slot itself and reports its own errors. The copy taken
            // next lets the shared ending below store and save it like the other cases.
            if (!LoadReferenceFrom(slot, dialog.GetPath(), action == kRefLoadCh1 ? 0 : 1)) return;
            r = m_references[slot];
            break;
        }
        case kRefShow:
            if (m_references[slot].Empty()) return;
            r = m_references[slot];
            r.shown = !r.shown;
            break;
        case kRefClear:
            break;  // an empty reference
        default:
            return;
    }
    m_references[slot] = std::move(r);
    // Also brings the menu and the plot up to date, so no case has to do that itself.
    SaveReference(slot);
}

// Replaces the slot in memory only; the caller must still call SaveReference to write it out and
// show it. channel counts from 0, so 0 is CH1.
bool MainFrame::LoadReferenceFrom(int slot, const wxString& path, int channel) {
    const wxString name = wxString::Format("R%d", slot + 1);
    const ReferenceRead read =
        ReferenceFromCapture(ToFsPath(path), channel, LocalTimestamp(std::time(nullptr)));
    if (!read.reference) {
        // The old reference stays: a file that cannot be read loses nothing.
        wxMessageBox(wxString::Format(_("%s was not loaded as %s: %s"), path, name,
                                      wxString::FromUTF8(read.error)) +
                         "\n" + wxString::Format(_("%s is as it was."), name),
                     wxString::Format(_("Load %s"), name), wxOK | wxICON_WARNING, this);
        return false;
    }
    m_references[slot] = *read.reference;
    return true;
}

void MainFrame::SaveReference(int slot) {
    std::string error;
    // A failed write goes to the log without a message box. The reference stays in memory, and
    // ApplyExtras runs either way, so it is drawn for this session.
    if (!SaveReferenceFile(ToFsPath(GetSettingsFolder()), slot, m_references[slot], error)) {
        Log(wxString::Format(_("R%d is shown but not kept: %s"), slot + 1,
                             wxString::FromUTF8(error)) +
            "\n");
    }
    ApplyExtras();
}

// At start: M as it was left (math.cfg), and each slot's file, if there is
// one. A damaged reference file is left where it is and named in the log.
void MainFrame::LoadReferences() {
    // Without a readable options file, m_extras keeps the values it already has.
    if (const std::optional<std::string> text =
            ReadWholeFile(ToFsPath(GetSettingsFolder() + PathSeparator() + kMathOptionsFileName))) {
        m_extras = ReadMathOptions(*text);
    }
    for (int slot = 0; slot < kReferenceSlots; ++slot) {
        const ReferenceRead read = LoadReferenceFile(ToFsPath(GetSettingsFolder()), slot);
        if (read.reference) {
            m_references[slot] = *read.reference;
        } else {
            Log(wxString::Format(_("R%d was not loaded: %s"), slot + 1,
                                 wxString::FromUTF8(read.error)) +
                "\n");
        }
    }
    // Called once, after the options and all slots are read. CreateControls sets the menu bar and
    // makes the panel before it calls LoadReferences, so both can take the loaded state here.
    ApplyExtras();
}

std::optional<MathColumn> MainFrame::MathColumnOnScreen() const {
    // No column is given unless M is drawn, so a caller must handle nullopt as "M is not on
    // screen" as well as "there is no plot".
    if (!m_waveformPanel || !m_waveformPanel->Model().Extras().MathShown()) return std::nullopt;
    return m_waveformPanel->Model().Extras().Column();
}

}  // namespace Varnel
