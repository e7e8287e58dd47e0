/*
 * Runs the frequency response window: its plot, its settings, the live sweep and the files.
 * StartSweep checks the settings and makes a runner; frames from the host and a timer then drive
 * that runner, and ShowProgress notices when it has stopped and puts the controls back. A live
 * sweep and an opened file fill the same points, facts and axis limits, from which the plot, the
 * summary and the exports are made. Exports are prepared on the window's thread and written on
 * another. The host can go before the window, so code that reaches for it tests the pointer first.
 */
#include "response/ResponseFrame.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "capture/SampleCsv.h"
#include "display/Colours.h"
#include "display/PlotExport.h"
#include "protocol/Commands.h"
#include "response/BodePlot.h"
#include "response/ResponseIds.h"
#include "text/Translate.h"

namespace Varnel {
namespace {

using Clock = std::chrono::steady_clock;

// A saved sweep is a few kilobytes; anything this large is not one.
constexpr std::uintmax_t kLargestSweepFile = 8 * 1024 * 1024;
// Five ticks a second while a sweep runs; they move the runner's clock on even when no frames
// arrive.
constexpr int kTimerMs = 200;

wxColour Colour(Rgb c) {
    return wxColour(c.r, c.g, c.b);
}

wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.c_str());
}

// How many points could not be measured, and why the first could not.
std::string InvalidPointsLine(const std::vector<ResponsePoint>& points) {
    std::size_t invalid = 0;
    // Points into the caller's vector, so it is good only while that vector is unchanged, which
    // holds within this call.
    const ResponsePoint* first = nullptr;
    for (const ResponsePoint& p : points) {
        if (p.valid) continue;
        if (!first) first = &p;
        ++invalid;
    }
    if (!first) return std::string();
    // English says "point" for one and "points" for more, as it always has.
    const std::string pattern = invalid == 1 ? Tr("%s invalid point, first at %s: %s")
                                             : Tr("%s invalid points, first at %s: %s");
    return Fill(pattern, {std::to_string(invalid), FormatHz(first->frequencyHz), first->reason});
}

std::string TimeLeftText(Clock::duration left) {
    // The cast drops the fraction: 59.9 s reads "59 s left" and 125.9 s reads "2 min 5 s left".
    const long seconds =
        static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(left).count());
    if (seconds < 60) return Fill(Tr("%s s left"), {std::to_string(seconds)});
    return Fill(Tr("%s min %s s left"),
                {std::to_string(seconds / 60), std::to_string(seconds % 60)});
}

wxColour InkColour(BodeScene::Ink ink) {
    // Gain and phase keep their colours whichever channel is the input. There is no default case,
    // so a compiler can warn when an ink is added without a colour; Text leaves the switch for the
    // colour at the end.
    switch (ink) {
        case BodeScene::Ink::Grid:
            return Colour(GridColour);
        case BodeScene::Ink::Axis:
            return wxColour(200, 200, 200);
        case BodeScene::Ink::Gain:
            return Colour(Channel2Colour);
        case BodeScene::Ink::Phase:
            return Colour(Channel1Colour);
        case BodeScene::Ink::Cursor:
            return Colour(CursorColour);
        case BodeScene::Ink::Text:
            break;
    }
    return wxColour(230, 230, 230);
}

// The scene on a DC: the same for the widget and the picture.
void DrawBode(wxDC& dc, const wxSize& size, const BodeLayout& layout, const BodeScene& scene,
              int cursorX) {
    // The order is the stacking order: grid and traces first, markers over them, then the text,
    // and the cursor on top.
    dc.SetBackground(wxBrush(Colour(BackgroundColour)));
    dc.Clear();
    (void)size;
    for (const BodeScene::Line& l : scene.lines) {
        const bool trace = l.ink == BodeScene::Ink::Gain || l.ink == BodeScene::Ink::Phase;
        dc.SetPen(wxPen(InkColour(l.ink), trace ? 2 : 1,
                        l.ink == BodeScene::Ink::Grid ? wxPENSTYLE_DOT : wxPENSTYLE_SOLID));
        dc.DrawLine(l.x0, l.y0, l.x1, l.y1);
    }
    for (const BodeScene::Marker& m : scene.markers) {
        dc.SetPen(wxPen(InkColour(m.ink)));
        dc.SetBrush(wxBrush(InkColour(m.ink)));
        dc.DrawCircle(m.x, m.y, 3);
    }
    dc.SetTextForeground(InkColour(BodeScene::Ink::Text));
    for (const BodeScene::Label& label : scene.labels) {
        const wxString text = FromUtf8(label.text);
        // The labels carry only an anchor because their width depends on this DC's font. Centred
        // text moves left by half its width, right-aligned text by all of it; the vertical anchor
        // is the top in each case.
        const wxSize extent = dc.GetTextExtent(text);
        int x = label.x;
        if (label.align == BodeScene::Align::Centre) x -= extent.GetWidth() / 2;
        if (label.align == BodeScene::Align::Right) x -= extent.GetWidth();
        dc.DrawText(text, x, label.y);
    }
    dc.SetTextForeground(Colour(Channel2Colour));
    dc.DrawText(_("Gain (dB)"), layout.gain.x + 6, layout.gain.y + 4);
    dc.SetTextForeground(Colour(Channel1Colour));
    dc.DrawText(_("Phase (degrees)"), layout.phase.x + 6, layout.phase.y + 4);
    // Callers pass -1 for no cursor, which falls outside this range. Testing the gain plot's x
    // range is enough for both lines, as the two plots share one frequency axis.
    if (cursorX >= layout.gain.x && cursorX < layout.gain.x + layout.gain.width) {
        dc.SetPen(wxPen(Colour(CursorColour)));
        dc.DrawLine(cursorX, layout.gain.y, cursorX, layout.gain.y + layout.gain.height);
        dc.DrawLine(cursorX, layout.phase.y, cursorX, layout.phase.y + layout.phase.height);
    }
}

}  // namespace

// The layout follows the client size, so a resize must repaint the whole panel and not just the
// newly uncovered strip.
BodePanel::BodePanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(640, 440), wxFULL_REPAINT_ON_RESIZE) {
    // wxAutoBufferedPaintDC requires this style: the background is then drawn only in OnPaint,
    // which also avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetName(_("Bode plot"));
    Bind(wxEVT_PAINT, &BodePanel::OnPaint, this);
    Bind(wxEVT_MOTION, &BodePanel::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &BodePanel::OnLeave, this);
}

// Keeps its own copy of the points, so the caller may change or clear its vector afterwards. False
// tells Refresh not to erase first, since painting covers the whole panel.
void BodePanel::SetData(const std::vector<ResponsePoint>& points, double fromHz, double toHz) {
    m_points = points;
    m_fromHz = fromHz;
    m_toHz = toHz;
    Refresh(false);
}

std::string BodePanel::ReadAt(int x, int y) {
    const wxSize size = GetClientSize();
    // Built from the same size, limits and points as in OnPaint, so the pixel under the mouse
    // means the frequency that was drawn there.
    const BodeLayout layout =
        LayoutBode(size.GetWidth(), size.GetHeight(), m_fromHz, m_toHz, m_points);
    const auto reading = ReadBodeAt(layout, m_points, x, y);
    // Off the plots, or outside the measured span, there is no reading: the cursor line goes and
    // the text becomes empty.
    m_cursorX = reading ? x : -1;
    m_reading = reading ? BodeReadingText(*reading) : std::string();
    // Called after the text is stored, because the handler fetches it from the panel instead of
    // receiving it.
    if (onReading) onReading();
    Refresh(false);
    return m_reading;
}

void BodePanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const BodeLayout layout =
        LayoutBode(size.GetWidth(), size.GetHeight(), m_fromHz, m_toHz, m_points);
    DrawBode(dc, size, layout, ComposeBode(layout, m_points), m_cursorX);
}

void BodePanel::OnMotion(wxMouseEvent& event) {
    ReadAt(event.GetX(), event.GetY());
}

void BodePanel::OnLeave(wxMouseEvent&) {
    m_cursorX = -1;
    m_reading.clear();
    if (onReading) onReading();
    Refresh(false);
}

wxBitmap BodePicture(const std::vector<ResponsePoint>& points, double fromHz, double toHz,
                     const wxSize& size) {
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    // A memory DC does not take its font from a window, so the labels' font is set here.
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const BodeLayout layout = LayoutBode(size.GetWidth(), size.GetHeight(), fromHz, toHz, points);
    DrawBode(dc, size, layout, ComposeBode(layout, points), -1);
    // The bitmap must be out of the DC before it is handed on; a bitmap still selected into a DC
    // may not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

ResponseFrame::ResponseFrame(wxWindow* parent, ResponseHost& host)
    : wxFrame(parent, wxID_ANY, _("Frequency Response"), wxDefaultPosition, wxSize(1000, 680)),
      m_host(&host),
      m_timer(this, ID_ResponseTimer) {
    SetName(_("Frequency Response"));
    // Comes before ShowPoints and SetStatus, which write to the controls made here.
    CreateControls();
    Bind(wxEVT_TIMER, &ResponseFrame::OnTimer, this, ID_ResponseTimer);
    Bind(wxEVT_CLOSE_WINDOW, &ResponseFrame::OnClose, this);
    ShowPoints();
    SetStatus(
        Tr("Wire generator 1 to the circuit's input and to channel 1, the circuit's output "
           "to channel 2, then Start."));
}

ResponseFrame::~ResponseFrame() {
    m_timer.Stop();
    // The host drops its pointer to this window, so the next menu command makes a new one instead
    // of using a deleted one. A host that went first has left m_host null.
    if (m_host) m_host->WindowGone();
}

void ResponseFrame::CreateControls() {
    wxMenu* file = new wxMenu;
    file->Append(ID_ResponseOpen, _("&Open Sweep...") + "\tCtrl+O");
    file->Append(ID_ResponseExportCsv, _("Export &CSV...") + "\tCtrl+S");
    file->Append(ID_ResponseExportPng, _("Export &PNG..."));
    file->AppendSeparator();
    file->Append(ID_ResponseClose, _("&Close") + "\tCtrl+W");
    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    SetMenuBar(bar);
    Bind(wxEVT_MENU, &ResponseFrame::OnOpen, this, ID_ResponseOpen);
    Bind(wxEVT_MENU, &ResponseFrame::OnExportCsv, this, ID_ResponseExportCsv);
    Bind(wxEVT_MENU, &ResponseFrame::OnExportPng, this, ID_ResponseExportPng);
    // Close() raises the close event, so the menu takes the same path through OnClose as the title
    // bar's button, and a running sweep is cancelled.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, ID_ResponseClose);

    wxPanel* root = new wxPanel(this);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* settings = new wxBoxSizer(wxHORIZONTAL);
    // Captures by reference and is used only within this function, while settings is being filled
    // from left to right. The order of the calls is thus the order on screen.
    auto label = [&](const wxString& text) {
        settings->Add(new wxStaticText(root, wxID_ANY, text), 0,
                      wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    };
    label(_("From"));
    m_from = new wxTextCtrl(root, ID_ResponseFrom, "20", wxDefaultPosition, wxSize(70, -1));
    m_from->SetName(_("From (Hz)"));
    settings->Add(m_from, 0, wxALIGN_CENTER_VERTICAL);
    label(_("Hz   To"));
    m_to = new wxTextCtrl(root, ID_ResponseTo, "20000", wxDefaultPosition, wxSize(70, -1));
    m_to->SetName(_("To (Hz)"));
    settings->Add(m_to, 0, wxALIGN_CENTER_VERTICAL);
    label(_("Hz   Points per decade"));
    // The control itself holds the value between 1 and 100, so StartSweep reads it without
    // parsing.
    m_perDecade = new wxSpinCtrl(root, ID_ResponsePerDecade, "10", wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 1, 100, 10);
    m_perDecade->SetName(_("Points per decade"));
    settings->Add(m_perDecade, 0, wxALIGN_CENTER_VERTICAL);
    label(_("Amplitude"));
    m_amplitude =
        new wxTextCtrl(root, ID_ResponseAmplitude, "1.00", wxDefaultPosition, wxSize(55, -1));
    m_amplitude->SetName(_("Amplitude (V)"));
    settings->Add(m_amplitude, 0, wxALIGN_CENTER_VERTICAL);
    label(_("V   Input on"));
    const wxString channels[] = {_("Channel 1"), _("Channel 2")};
    m_reference =
        new wxChoice(root, ID_ResponseReference, wxDefaultPosition, wxDefaultSize, 2, channels);
    m_reference->SetSelection(0);
    m_reference->SetName(_("Input on"));
    settings->Add(m_reference, 0, wxALIGN_CENTER_VERTICAL);
    settings->AddSpacer(12);
    m_start = new wxButton(root, ID_ResponseStart, _("Start"));
    m_cancel = new wxButton(root, ID_ResponseCancel, _("Cancel"));
    m_cancel->Disable();
    settings->Add(m_start, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    settings->Add(m_cancel, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(settings, 0, wxALL, 6);
    Bind(wxEVT_BUTTON, &ResponseFrame::OnStart, this, ID_ResponseStart);
    Bind(wxEVT_BUTTON, &ResponseFrame::OnCancel, this, ID_ResponseCancel);

    wxBoxSizer* middle = new wxBoxSizer(wxHORIZONTAL);
    m_plot = new BodePanel(root, ID_ResponsePlot);
    // The label m_reading is made further down. That works because the handler runs only from the
    // panel's ReadAt and OnLeave, not while the controls are being built.
    m_plot->onReading = [this] {
        m_reading->SetLabel(FromUtf8(m_plot->Reading().empty()
                                         ? Tr("Cursor: -")
                                         : Fill(Tr("Cursor: %s"), {m_plot->Reading()})));
    };
    middle->Add(m_plot, 1, wxEXPAND);
    wxBoxSizer* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxStaticText(root, wxID_ANY, _("-3 dB below:")), 0, wxBOTTOM, 2);
    const wxString references[] = {_("the peak"), _("the input (0 dB)")};
    m_cornerReference = new wxChoice(root, ID_ResponseCornerReference, wxDefaultPosition,
                                     wxDefaultSize, 2, references);
    m_cornerReference->SetSelection(0);
    m_cornerReference->SetName(_("-3 dB below"));
    Bind(wxEVT_CHOICE, &ResponseFrame::OnCornerReference, this, ID_ResponseCornerReference);
    side->Add(m_cornerReference, 0, wxEXPAND | wxBOTTOM, 8);
    m_summary = new wxStaticText(root, wxID_ANY, "", wxDefaultPosition, wxSize(230, -1));
    m_summary->SetName(_("Summary"));
    side->Add(m_summary, 0, wxEXPAND | wxBOTTOM, 12);
    m_reading =
        new wxStaticText(root, wxID_ANY, _("Cursor: -"), wxDefaultPosition, wxSize(230, -1));
    m_reading->SetName(_("Cursor reading"));
    side->Add(m_reading, 0, wxEXPAND);
    middle->Add(side, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);

    wxBoxSizer* bottom = new wxBoxSizer(wxHORIZONTAL);
    // The range of 1 is a placeholder until a sweep or an opened file sets it to its number of
    // points.
    m_gauge = new wxGauge(root, wxID_ANY, 1, wxDefaultPosition, wxSize(240, -1));
    m_gauge->SetName(_("Sweep progress"));
    bottom->Add(m_gauge, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_statusLine = new wxStaticText(root, wxID_ANY, "");
    m_statusLine->SetName(_("Sweep status"));
    bottom->Add(m_statusLine, 1, wxALIGN_CENTER_VERTICAL);
    column->Add(bottom, 0, wxEXPAND | wxALL, 6);
    root->SetSizer(column);
}

void ResponseFrame::SetStatus(const std::string& text) {
    // Kept as UTF-8 beside the label, so StatusText returns exactly what was set without
    // converting it back.
    m_status = text;
    m_statusLine->SetLabel(FromUtf8(text));
}

std::string ResponseFrame::StatusText() const {
    return m_status;
}

std::string ResponseFrame::SummaryText() const {
    return m_summaryText;
}

std::string ResponseFrame::ReadingText() const {
    return m_plot->Reading();
}

int ResponseFrame::Progress() const {
    return m_gauge->GetValue();
}

// Returns true only when the runner has started. Each refusal says why in the status line and
// leaves the points on show, so a mistyped setting does not cost the last measurement; a call
// during a sweep is refused without touching the status.
bool ResponseFrame::StartSweep() {
    if (Sweeping()) return false;
    const auto from = ParseFrequency(m_from->GetValue().ToStdString());
    const auto to = ParseFrequency(m_to->GetValue().ToStdString());
    // The volts go through the same number parser as the frequencies.
    const auto volts = ParseFrequency(m_amplitude->GetValue().ToStdString());
    if (!from || !to) {
        SetStatus(Tr("Not started: the frequencies must be numbers in Hz"));
        return false;
    }
    if (!volts) {
        SetStatus(Tr("Not started: the amplitude must be a number of volts"));
        return false;
    }
    SweepRequest request;
    request.fromHz = *from;
    request.toHz = *to;
    request.perDecade = m_perDecade->GetValue();
    // The slider counts hundredths of a volt. Rounding matters: 0.29 * 100 comes out just below 29
    // in binary, and plain truncation would give 28.
    request.amplitudeSlider = static_cast<int>(std::lround(*volts * 100.0));
    request.reference = m_reference->GetSelection() == 1 ? 1 : 0;
    // The plan first: a sweep that cannot be made is refused whatever the line.
    const SweepPlan plan = PlanSweep(request);
    if (!plan.Ok()) {
        SetStatus(Fill(Tr("Not started: %s"), {plan.error}));
        return false;
    }
    SweepCommands* line = m_host ? m_host->SweepLine() : nullptr;
    if (!line) {
        SetStatus(Tr("Not started: no port is open; connect to the kit in the main window"));
        return false;
    }
    if (m_host->Held()) {
        SetStatus(Tr("Not started: Hold is ticked in the main window, so no frames would come"));
        return false;
    }
    // The runner gets the panel's state as it is now, to put the board back with afterwards. It
    // sends through the host's line, which is why the other methods leave the runner alone once
    // the host is gone.
    m_runner = std::make_unique<SweepRunner>(*line, request, m_host->PanelRestore());
    if (!m_runner->Start(Clock::now())) {
        SetStatus(Fill(Tr("Not started: %s"), {m_runner->Message()}));
        m_runner.reset();
        return false;
    }
    // The facts are taken at the start, so later edits to the fields do not change what an export
    // says. The amplitude is computed back from the slider value: 1.234 V typed is recorded as
    // 1.23 V.
    m_facts =
        ResponseFacts{LocalTimestamp(std::time(nullptr)), m_host->PortName(),
                      request.amplitudeSlider / 100.0, request.reference, m_host->ProbeFactors()};
    // The axis runs over the planned frequencies, not the points so far, so it stays still while
    // the sweep fills it.
    m_fromHz = plan.frequenciesHz.front();
    m_toHz = plan.frequenciesHz.back();
    m_total = plan.frequenciesHz.size();
    // The old points go only now that the new sweep has really started.
    m_points.clear();
    m_gauge->SetRange(static_cast<int>(m_total));
    m_gauge->SetValue(0);
    m_start->Disable();
    m_cancel->Enable();
    m_timer.Start(kTimerMs);
    ShowPoints();
    ShowProgress();
    return true;
}

void ResponseFrame::CancelSweep() {
    if (!Sweeping() || !m_host) return;
    // ShowProgress follows at once so that the buttons and the status reflect the cancel without
    // waiting for a tick.
    m_runner->Cancel();
    ShowProgress();
}

void ResponseFrame::OnFrame(const DecodedFrame& frame) {
    if (!Sweeping() || !m_host) return;
    // The runner returns true when the plot must be brought up to date; only then are the points
    // copied and the summary worked out again. The progress is shown for other frames too, as the
    // time left may have changed.
    if (m_runner->OnFrame(frame, Clock::now())) {
        m_points = m_runner->Points();
        ShowPoints();
    }
    ShowProgress();
}

void ResponseFrame::OnLineLost(const std::string& why) {
    // Unlike OnFrame, this does not ask whether a sweep is running: a runner that has finished is
    // told of the lost line too, and OnLineBack does likewise.
    if (!m_runner || !m_host) return;
    m_runner->OnLineLost(why);
    ShowProgress();
}

void ResponseFrame::OnLineBack() {
    if (m_runner && m_host) m_runner->OnLineBack();
}

void ResponseFrame::OnTimer(wxTimerEvent&) {
    Tick();
}

void ResponseFrame::Tick() {
    // Without its host the runner's line is gone with it.
    if (!m_host) {
        m_timer.Stop();
        return;
    }
    if (Sweeping() && m_host->Held()) {
        // Hold stops the frames: say so rather than wait for a time-out that
        // would blame the board.
        m_runner->Cancel();
        // The order matters: ShowProgress puts the runner's own message in the status line, and
        // the fuller text must replace it.
        ShowProgress();
        SetStatus(Fill(Tr("Hold was ticked in the main window: %s"), {m_runner->Message()}));
        return;
    }
    if (m_runner) m_runner->OnTick(Clock::now());
    ShowProgress();
}

// The one place that turns the runner's state into gauge, buttons and status. Callers run it after
// anything that may have moved or ended the sweep; without a runner, as after opening a file, it
// leaves the controls alone.
void ResponseFrame::ShowProgress() {
    if (!m_runner) return;
    m_gauge->SetValue(static_cast<int>(m_runner->Points().size()));
    if (m_runner->Running()) {
        // The number of finished points is also the index of the one being measured: with 3 done,
        // the text says point 4 and takes its frequency from index 3.
        const std::size_t done = m_runner->Points().size();
        std::string text = Fill(Tr("Point %s of %s at %s"),
                                {std::to_string(std::min(done + 1, m_total)),
                                 std::to_string(m_total), FormatHz(m_runner->Frequencies()[done])});
        if (const auto left = m_runner->TimeLeft(Clock::now())) text += ", " + TimeLeftText(*left);
        SetStatus(text);
        return;
    }
    // Here the sweep has ended, whether by finishing, failing or being cancelled. Stopping the
    // timer first means no further tick comes until the next start.
    m_timer.Stop();
    m_start->Enable();
    m_cancel->Disable();
    SetStatus(m_runner->Message());
}

// Needed after a change to the points, the axis limits or the -3 dB choice, since the plot and the
// summary are both derived from them.
void ResponseFrame::ShowPoints() {
    m_plot->SetData(m_points, m_fromHz, m_toHz);
    const CornerReference reference =
        m_cornerReference->GetSelection() == 1 ? CornerReference::Input : CornerReference::Peak;
    std::string text;
    if (!m_points.empty()) {
        for (const std::string& line : SummaryLines(Summarize(m_points, reference)))
            text += line + "\n";
    }
    const std::string invalid = InvalidPointsLine(m_points);
    if (!invalid.empty()) text += "\n" + invalid;
    // Stored before wrapping, because Wrap puts line breaks into the label's own text.
    m_summaryText = text;
    m_summary->SetLabel(FromUtf8(text));
    // Wrap works on the label just set, so it has to follow SetLabel. The new height then needs a
    // fresh layout of the parent, or the cursor reading below could be overlapped.
    m_summary->Wrap(230);
    m_summary->GetParent()->Layout();
}

void ResponseFrame::OnCornerReference(wxCommandEvent&) {
    ShowPoints();
}

// Takes a UTF-8 path. Nothing on show changes until the file has been read and accepted, so a
// refused file leaves the current sweep in place.
bool ResponseFrame::OpenSweep(const std::string& path) {
    if (Sweeping()) {
        SetStatus(Tr("Cancel the sweep before opening another"));
        return false;
    }
    std::error_code error;
    // With an error code the call reports a missing or unreadable file instead of throwing. The
    // size is checked before reading so that a huge file is not loaded into memory.
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
    if (error) {
        SetStatus(Fill(Tr("Cannot open %s: %s"), {path, error.message()}));
        return false;
    }
    if (size > kLargestSweepFile) {
        SetStatus(Fill(Tr("Not a saved sweep: %s is far too large for one"), {path}));
        return false;
    }
    // Binary keeps the bytes as they are on each platform; the reader strips carriage returns
    // itself.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open shows here. An empty file passes, and the reader then refuses it for having no
    // column row.
    if (!in) {
        SetStatus(Fill(Tr("Cannot read %s"), {path}));
        return false;
    }
    const ResponseCsvRead read = ReadResponseCsv(text.str());
    if (!read.Ok()) {
        SetStatus(Fill(Tr("Not a saved sweep: %s"), {read.error}));
        return false;
    }
    // The old runner must go, or a later ShowProgress would put its count and message over the
    // opened file's.
    m_runner.reset();
    m_points = read.response.points;
    m_facts = read.response.facts;
    // The reader refuses a file without points and one whose frequencies do not rise, so front and
    // back exist and are the lowest and the highest.
    m_fromHz = m_points.front().frequencyHz;
    m_toHz = m_points.back().frequencyHz;
    m_total = m_points.size();
    m_gauge->SetRange(static_cast<int>(m_total));
    m_gauge->SetValue(static_cast<int>(m_total));
    ShowPoints();
    SetStatus(m_facts.localTime.empty()
                  ? Fill(Tr("Opened %s: %s points"), {path, std::to_string(m_points.size())})
                  : Fill(Tr("Opened %s: %s points, measured %s"),
                         {path, std::to_string(m_points.size()), m_facts.localTime}));
    return true;
}

// Made at the first export, so a window that only measures has no writer.
BackgroundWriter& ResponseFrame::FileWriter() {
    if (!m_writer) {
        // The writer's thread only asks; the outcomes are told on this one.
        m_writer = std::make_unique<BackgroundWriter>(
            [this] { CallAfter([this] { m_writer->Deliver(); }); });
    }
    return *m_writer;
}

void ResponseFrame::FinishWrites() {
    if (m_writer) m_writer->Finish();
}

void ResponseFrame::WriteInBackground(const std::string& path, const std::string& savedText,
                                      BackgroundWriter::Produce produce) {
    // Set before the write is handed over, so that the outcome comes later and replaces it.
    SetStatus(Fill(Tr("Saving %s..."), {path}));
    FileWriter().Write(std::filesystem::u8path(path), std::move(produce),
                       [this, path, savedText](bool written) {
                           SetStatus(written ? savedText : Fill(Tr("Cannot write %s"), {path}));
                       });
}

bool ResponseFrame::ExportCsv(const std::string& path) {
    if (m_points.empty()) {
        SetStatus(Tr("Nothing to export: no points yet"));
        return false;
    }
    // The text is made now, on this thread, so a new sweep that clears m_points during the write
    // cannot change what is saved.
    const std::string text = ResponseCsvText(m_facts, m_points);
    WriteInBackground(path,
                      Fill(Tr("Saved %s points to %s"), {std::to_string(m_points.size()), path}),
                      [text] { return std::optional<std::string>(text); });
    return true;
}

std::vector<std::string> ResponseFrame::CaptionLines() const {
    std::vector<std::string> lines;
    char amplitude[64];
    std::snprintf(amplitude, sizeof amplitude, "%.2f V", m_facts.amplitudeV);
    std::string amplitudeText = amplitude;
    // snprintf follows the C locale, which may write 1,00 V; the caption uses a full stop as the
    // CSV does. The format produces no other comma.
    for (char& c : amplitudeText)
        if (c == ',') c = '.';
    lines.push_back(
        Fill(Tr("Frequency response, %s, %s, generator 1 sine at %s, input on channel "
                "%s, probes %sx and %sx"),
             {m_facts.localTime, m_facts.port, amplitudeText, std::to_string(m_facts.reference + 1),
              std::to_string(m_facts.probe[0]), std::to_string(m_facts.probe[1])}));
    // The same choice as in ShowPoints, so the caption gives the same corners as the window.
    const CornerReference reference =
        m_cornerReference->GetSelection() == 1 ? CornerReference::Input : CornerReference::Peak;
    std::string summary;
    // The lines are joined into one with "; " between them and none before the first.
    for (const std::string& line : SummaryLines(Summarize(m_points, reference)))
        summary += (summary.empty() ? "" : "; ") + line;
    lines.push_back(summary);
    const std::string invalid = InvalidPointsLine(m_points);
    if (!invalid.empty()) lines.push_back(invalid);
    return lines;
}

bool ResponseFrame::ExportPng(const std::string& path) {
    if (m_points.empty()) {
        SetStatus(Tr("Nothing to export: no points yet"));
        return false;
    }
    // A fixed size, so the picture does not depend on how large the window is. It carries no
    // cursor line.
    const wxBitmap plot = BodePicture(m_points, m_fromHz, m_toHz, wxSize(960, 600));
    const wxBitmap picture =
        CaptionedPicture(plot, CaptionLines(), wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Encoded on the writer's thread, from an image that only it touches.
    auto image = std::make_shared<const wxImage>(picture.ConvertToImage());
    WriteInBackground(path, Fill(Tr("Saved the plot to %s"), {path}),
                      [image] { return PngBytes(*image); });
    return true;
}

void ResponseFrame::OnStart(wxCommandEvent&) {
    StartSweep();
}

void ResponseFrame::OnCancel(wxCommandEvent&) {
    CancelSweep();
}

void ResponseFrame::OnOpen(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Open a saved sweep"), "", "",
                        _("CSV files (*.csv)") + "|*.csv|" + _("All files") + "|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Converted to UTF-8 because OpenSweep reads its path as such; the exports below do the same.
    // A cancelled dialog changes nothing, not even the status.
    if (dialog.ShowModal() == wxID_OK) OpenSweep(dialog.GetPath().ToStdString(wxConvUTF8));
}

void ResponseFrame::OnExportCsv(wxCommandEvent&) {
    // The dialog asks before an existing file is replaced; ExportCsv itself does not ask.
    wxFileDialog dialog(this, _("Export the sweep as CSV"), "", "sweep.csv",
                        _("CSV files (*.csv)") + "|*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK) ExportCsv(dialog.GetPath().ToStdString(wxConvUTF8));
}

void ResponseFrame::OnExportPng(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Export the plot as PNG"), "", "sweep.png",
                        _("PNG files (*.png)") + "|*.png", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK) ExportPng(dialog.GetPath().ToStdString(wxConvUTF8));
}

void ResponseFrame::OnClose(wxCloseEvent& event) {
    // Closing mid-sweep is a cancel: the board is put back as it was.
    if (Sweeping() && m_host) m_runner->Cancel();
    // The frame is destroyed a little after this event, so the timer is stopped now to keep ticks
    // out of the time between.
    m_timer.Stop();
    // Lets the default handler go on to destroy the window; without it the frame would stay open.
    event.Skip();
}

}  // namespace Varnel
