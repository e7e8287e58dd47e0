#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "response/ResponseCsv.h"
#include "response/ResponseHost.h"
#include "response/ResponseSummary.h"
#include "response/SweepRunner.h"
#include "settings/BackgroundWriter.h"

class wxChoice;
class wxGauge;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;
class wxButton;

namespace Varnel {

class BodePanel;

// The frequency-response window: the sweep's settings, the Bode plot with
// the points as they are measured, progress, time left and Cancel, the
// summary beside the plot, and the saved sweeps. It rides on the main
// window's acquisition through a ResponseHost: the main window hands it
// every frame and tells it when the line goes and comes back; the window
// decides nothing itself but what to show (the runner and the plot's
// geometry are the core's).
class ResponseFrame : public wxFrame {
public:
    ResponseFrame(wxWindow* parent, ResponseHost& host);
    ~ResponseFrame() override;

    // From the main window: each decoded frame, and the line's state.
    void OnFrame(const DecodedFrame& frame);
    void OnLineLost(const std::string& why);
    void OnLineBack();
    // What the window's timer does: the runner's time-out, Hold, progress.
    void Tick();
    // The host is going away before the window: nothing is asked of it after this.
    void DetachHost() { m_host = nullptr; }

    // What the buttons and menu items do, also for the tests.
    bool StartSweep();  // false with the reason in the status line
    void CancelSweep();
    bool OpenSweep(const std::string& path);  // false with the reason in the status line
    // The exports are written on a thread of their own; the status line
    // says when they are on the disk, or that they could not be written.
    bool ExportCsv(const std::string& path);
    bool ExportPng(const std::string& path);
    void FinishWrites();  // waits for the exports given so far, and tells their outcomes

    bool Sweeping() const { return m_runner && m_runner->Running(); }
    const std::vector<ResponsePoint>& Points() const { return m_points; }
    std::string StatusText() const;
    std::string SummaryText() const;  // the lines beside the plot, unwrapped
    std::string ReadingText() const;
    int Progress() const;  // the gauge, 0..points
    BodePanel* Plot() { return m_plot; }
    // The sweep's settings fields, for the tests to fill as a user would.
    wxTextCtrl* FromField() { return m_from; }
    wxTextCtrl* ToField() { return m_to; }
    wxSpinCtrl* PerDecadeField() { return m_perDecade; }
    wxTextCtrl* AmplitudeField() { return m_amplitude; }
    wxChoice* ReferenceField() { return m_reference; }

private:
    void CreateControls();
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnStart(wxCommandEvent&);
    void OnCancel(wxCommandEvent&);
    void OnOpen(wxCommandEvent&);
    void OnExportCsv(wxCommandEvent&);
    void OnExportPng(wxCommandEvent&);
    void OnCornerReference(wxCommandEvent&);
    void ShowPoints();
    void ShowProgress();
    void SetStatus(const std::string& text);
    std::vector<std::string> CaptionLines() const;
    BackgroundWriter& FileWriter();
    void WriteInBackground(const std::string& path, const std::string& savedText,
                           BackgroundWriter::Produce produce);

    ResponseHost* m_host;
    std::unique_ptr<SweepRunner> m_runner;
    std::vector<ResponsePoint> m_points;
    ResponseFacts m_facts;
    double m_fromHz = 20.0, m_toHz = 20000.0;
    std::size_t m_total = 0;
    std::string m_status;
    std::string m_summaryText;  // as written beside the plot, before wrapping
    wxTimer m_timer;
    std::unique_ptr<BackgroundWriter> m_writer;  // made on first use

    wxTextCtrl* m_from = nullptr;
    wxTextCtrl* m_to = nullptr;
    wxSpinCtrl* m_perDecade = nullptr;
    wxTextCtrl* m_amplitude = nullptr;
    wxChoice* m_reference = nullptr;
    wxChoice* m_cornerReference = nullptr;
    wxButton* m_start = nullptr;
    wxButton* m_cancel = nullptr;
    BodePanel* m_plot = nullptr;
    wxStaticText* m_summary = nullptr;
    wxStaticText* m_reading = nullptr;
    wxGauge* m_gauge = nullptr;
    wxStaticText* m_statusLine = nullptr;
};

// The plot widget: draws the core's Bode scene and reports what the cursor
// reads under the mouse.
class BodePanel : public wxPanel {
public:
    BodePanel(wxWindow* parent, wxWindowID id);
    void SetData(const std::vector<ResponsePoint>& points, double fromHz, double toHz);
    // What the mouse at (x, y) reads, shown as the cursor's text.
    std::string ReadAt(int x, int y);
    const std::string& Reading() const { return m_reading; }
    std::function<void()> onReading;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    std::vector<ResponsePoint> m_points;
    double m_fromHz = 20.0, m_toHz = 20000.0;
    int m_cursorX = -1;
    std::string m_reading;
};

// The plot as a picture of `size`, for the export.
wxBitmap BodePicture(const std::vector<ResponsePoint>& points, double fromHz, double toHz,
                     const wxSize& size);

}  // namespace Varnel
