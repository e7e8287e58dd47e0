// The plot's context menu: the picture to the clipboard or a PNG file, and the
// frame on screen as CSV. Files are made and written on the background
// writer's thread, whole or not at all, and a file that could not be written
// is said so in a box and in the log.
#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "analysis/Measurements.h"
#include "app/Branding.h"
#include "app/ControlIds.h"
#include "app/FrameHelpers.h"
#include "app/MainFrame.h"
#include "capture/SampleCsv.h"
#include "display/PictureCaption.h"
#include "display/PlotExport.h"
#include "display/WaveformPanel.h"
#include "serial/SerialPort.h"
#include "settings/AtomicFile.h"
#include "settings/BackgroundWriter.h"
#include "settings/FsPath.h"
#include "text/Translate.h"

namespace Varnel {

namespace {

// The Save Picture dialog's own check box: whether a caption goes under the plot.
class CaptionChoice : public wxFileDialogCustomizeHook {
public:
    explicit CaptionChoice(bool& caption) : m_caption(caption) {}
    void AddCustomControls(wxFileDialogCustomize& customizer) override {
        m_box = customizer.AddCheckBox(_("Add a caption (date, scales, probe, measurements)"));
        m_box->SetValue(m_caption);
    }
    void TransferDataFromCustomControls() override {
        if (m_box) m_caption = m_box->GetValue();
    }

private:
    bool& m_caption;
    wxFileDialogCheckBox* m_box = nullptr;
};

}  // namespace

bool MainFrame::HasFrameOnScreen() const {
    return m_waveformPanel && !m_waveformPanel->Model().Samples(0).empty();
}

void MainFrame::OnContextMenu(wxContextMenuEvent& event) {
    // Other windows (the log pane's text menu) keep their own context menus.
    if (!m_waveformPanel || event.GetEventObject() != m_waveformPanel) {
        event.Skip();
        return;
    }
    std::unique_ptr<wxMenu> menu = CreatePlotMenu();
    wxPoint at = event.GetPosition();
    // From the keyboard there is no pointer position: open it over the plot.
    if (at == wxDefaultPosition) {
        at = m_waveformPanel->ClientToScreen(wxPoint(0, 0)) + m_waveformPanel->GetClientSize() / 2;
    }
    PopupMenu(menu.get(), ScreenToClient(at));
}

std::unique_ptr<wxMenu> MainFrame::CreatePlotMenu() const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(ID_CopyPicture, _("Copy Picture"));
    menu->Append(ID_SavePicture, _("Save Picture..."));
    menu->Append(ID_ExportSamples, _("Export Samples..."));
    menu->Enable(ID_ExportSamples, HasFrameOnScreen());
    menu->AppendSeparator();
    AppendCaptureItems(*menu, false);
    menu->AppendSeparator();
    AppendViewItems(*menu);
    return menu;
}

wxBitmap MainFrame::PlotPicture() {
    return Varnel::PlotPicture(*m_waveformPanel);
}

void MainFrame::OnCopyPicture(wxCommandEvent&) {
    const wxBitmap picture = PlotPicture();
    bool copied = false;
    if (picture.IsOk()) {
        wxClipboardLocker clipboard;
        // The clipboard owns the data object once SetData has taken it.
        copied = !!clipboard && wxTheClipboard->SetData(new wxBitmapDataObject(picture));
    }
    if (copied) return;
    Log(_("Error: Could not copy the picture") + "\n");
    wxMessageBox(_("The picture could not be put on the clipboard."), _("Copy Picture"),
                 wxOK | wxICON_ERROR, this);
}

wxString MainFrame::AskExportPath(const wxString& title, const wxString& extension,
                                  const wxString& wildcard, wxFileDialogCustomizeHook* hook) {
    const std::string name =
        TimestampedFileName("varnel", std::time(nullptr), "." + extension.utf8_string());
    wxFileDialog dialog(this, title, wxEmptyString, wxString::FromUTF8(name), wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (hook) dialog.SetCustomizeHook(*hook);
    if (dialog.ShowModal() != wxID_OK) return wxEmptyString;
    return dialog.GetPath();
}

void MainFrame::OnSavePicture(wxCommandEvent&) {
    CaptionChoice caption(m_pictureCaption);
    const wxString path =
        AskExportPath(_("Save Picture"), "png", _("PNG images (*.png)") + "|*.png", &caption);
    if (!path.empty()) SavePicture(path);
}

void MainFrame::OnExportSamples(wxCommandEvent&) {
    // The menu item is disabled until then; a stale event must not write an empty file.
    if (!HasFrameOnScreen()) return;
    const wxString path =
        AskExportPath(_("Export Samples"), "csv", _("CSV files (*.csv)") + "|*.csv");
    if (!path.empty()) ExportSamples(path);
}

void MainFrame::SavePicture(const wxString& path) {
    const wxBitmap picture = m_pictureCaption ? CaptionedPicture() : PlotPicture();
    if (!picture.IsOk()) {
        ReportExportFailure(_("Save Picture"), path);
        return;
    }
    // Encoding a large plot as PNG takes about a tenth of a second: the
    // writer's thread does it, from an image that only it touches.
    auto image = std::make_shared<const wxImage>(picture.ConvertToImage());
    WriteInBackground(_("Save Picture"), path, _("Saved picture: "),
                      [image] { return PngBytes(*image); });
}

BackgroundWriter& MainFrame::FileWriter() {
    if (!m_fileWriter) {
        // The writer's thread only asks; the outcomes are told on this one.
        m_fileWriter = std::make_unique<BackgroundWriter>(
            [this] { CallAfter([this] { m_fileWriter->Deliver(); }); });
    }
    return *m_fileWriter;
}

void MainFrame::WriteInBackground(const wxString& title, const wxString& path,
                                  const wxString& savedLine, BackgroundWriter::Produce produce) {
    FileWriter().Write(ToFsPath(path), std::move(produce), [this, title, path, savedLine](bool ok) {
        if (ok) {
            Log(savedLine + wxFileName(path).GetFullName() + "\n");
        } else {
            ReportExportFailure(title, path);
        }
    });
}

void MainFrame::FinishFileWrites() {
    if (m_fileWriter) m_fileWriter->Finish();
}

std::vector<std::string> MainFrame::CaptionMeasurementLines() const {
    // The figures the plot's readout shows, for the channels it shows them for.
    std::vector<std::string> lines;
    if (!m_viewOptions.measurements || !m_waveformPanel) return lines;
    const FrameMeasurements& m = m_waveformPanel->Measurements();
    for (int c = 0; c < 2; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const PlotView& view = m_waveformPanel->View();
        if (!(view.showTrace[i] || view.showSpectrum[i] || view.xyMode)) continue;
        for (const std::string& line : MeasurementLines(m.channel[c], c)) lines.push_back(line);
    }
    for (const std::string& line :
         m_waveformPanel->Model().Extras().ReadoutLines(m, m_waveformPanel->View().showTrace)) {
        lines.push_back(line);
    }
    return lines;
}

wxBitmap MainFrame::CaptionedPicture() {
    const wxBitmap plot = PlotPicture();
    if (!plot.IsOk()) return plot;
    PictureCaptionFacts facts;
    facts.localTime = LocalTimestamp(std::time(nullptr));
    facts.source = !m_openedCapture.empty() ? m_openedCapture.utf8_string()
                   : m_serialPort->IsOpen() ? m_serialPort->Name()
                                            : std::string();
    // An averaged trace says so, as the plot's state box does.
    if (m_shownAveraged > 1)
        facts.source += (facts.source.empty() ? "" : ", ") +
                        Fill(Tr("averaged over %s frames"), {std::to_string(m_shownAveraged)});
    // The entries' names with a point, whatever mark the selectors show.
    const auto name = [](const std::vector<std::string>& names, int index) {
        return index >= 0 && index < static_cast<int>(names.size())
                   ? names[static_cast<std::size_t>(index)]
                   : std::string();
    };
    const std::array<int, 2> probes = ProbeFactors(m_panel);
    for (std::size_t c = 0; c < 2; ++c) {
        facts.channels[c].shown = m_panel.scope[c];
        facts.channels[c].voltsPerDivision = name(ScaleNames(), m_panel.scale[c]);
        facts.channels[c].probeFactor = probes[c];
    }
    facts.timePerDivision = name(SweepNames(), m_panel.sweep);
    facts.measurementLines = CaptionMeasurementLines();
    return Varnel::CaptionedPicture(plot, PictureCaptionLines(facts), m_waveformPanel->GetFont());
}

void MainFrame::ExportSamples(const wxString& path) {
    if (!HasFrameOnScreen()) return;
    DecodedFrame frame;
    frame.header = m_waveformPanel->Model().Header();
    frame.channel1 = m_waveformPanel->Model().Samples(0);
    frame.channel2 = m_waveformPanel->Model().Samples(1);

    SampleCsvSource about;
    about.program = std::string(Branding::kProduct) + " " + Branding::kVersion;
    about.localTime = LocalTimestamp(std::time(nullptr));
    about.port = m_serialPort->IsOpen() ? m_serialPort->Name() : savedPortName;
    const std::array<int, 2> probes = ProbeFactors(m_panel);
    about.probeFactor1 = probes[0];
    about.probeFactor2 = probes[1];
    about.averagedFrames = m_shownAveraged;
    // The frame is copied: the next one may replace the panel's meanwhile.
    WriteInBackground(_("Export Samples"), path, _("Exported samples: "),
                      [about, frame = std::move(frame),
                       math = MathColumnOnScreen()]() -> std::optional<std::string> {
                          return FormatSampleCsv(about, frame, math ? &*math : nullptr);
                      });
}

bool MainFrame::ReportExportFailure(const wxString& title, const wxString& path) {
    // A name that is no regular file is refused before anything is made.
    const wxString why = wxString::FromUTF8(NotARegularFile(ToFsPath(path)));
    Log(wxString::Format(_("Error: Could not write %s"), path) +
        (why.empty() ? wxString() : ": " + why) + "\n");
    wxMessageBox(wxString::Format(_("Could not write %s."), path) + "\n" +
                     (why.empty() ? wxString() : why + "\n") + _("Nothing was written."),
                 title, wxOK | wxICON_ERROR, this);
    return false;
}

}  // namespace Varnel
