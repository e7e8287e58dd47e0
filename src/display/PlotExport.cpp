// The plot's context menu: the picture to the clipboard or a PNG file, and the
// frame on screen as CSV. Files are written whole or not at all, and a file
// that could not be written is said so in a box and in the log.
#include <ctime>
#include <string>

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

#include "app/Branding.h"
#include "app/ControlIds.h"
#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "protocol/SampleCsv.h"
#include "serial/SerialPort.h"
#include "settings/AtomicFile.h"
#include "settings/FsPath.h"

namespace Varnel {

namespace {

int SelectionOf(const wxComboBox* combo) {
    return combo ? combo->GetSelection() : wxNOT_FOUND;
}

}  // namespace

bool MainFrame::HasFrameOnScreen() const {
    return m_waveformPanel && !m_waveformPanel->m_samples[0].empty();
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
    menu->Append(ID_CopyPicture, "Copy Picture");
    menu->Append(ID_SavePicture, "Save Picture...");
    menu->Append(ID_ExportSamples, "Export Samples...");
    menu->Enable(ID_ExportSamples, HasFrameOnScreen());
    menu->AppendSeparator();
    AppendViewItems(*menu);
    return menu;
}

wxBitmap MainFrame::PlotPicture() {
    const wxSize size = m_waveformPanel->GetClientSize();
    if (size.x < 1 || size.y < 1) return wxBitmap();
    wxBitmap picture(size, 24);
    wxMemoryDC dc(picture);
    m_waveformPanel->Draw(dc, size);
    dc.SelectObject(wxNullBitmap);
    return picture;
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
    Log("Error: Could not copy the picture\n");
    wxMessageBox("The picture could not be put on the clipboard.", "Copy Picture",
                 wxOK | wxICON_ERROR, this);
}

wxString MainFrame::AskExportPath(const wxString& title, const wxString& extension,
                                  const wxString& wildcard) {
    const std::string name =
        TimestampedFileName("varnel", std::time(nullptr), "." + extension.utf8_string());
    wxFileDialog dialog(this, title, wxEmptyString, wxString::FromUTF8(name), wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return wxEmptyString;
    return dialog.GetPath();
}

void MainFrame::OnSavePicture(wxCommandEvent&) {
    const wxString path = AskExportPath("Save Picture", "png", "PNG images (*.png)|*.png");
    if (!path.empty()) SavePicture(path);
}

void MainFrame::OnExportSamples(wxCommandEvent&) {
    // The menu item is disabled until then; a stale event must not write an empty file.
    if (!HasFrameOnScreen()) return;
    const wxString path = AskExportPath("Export Samples", "csv", "CSV files (*.csv)|*.csv");
    if (!path.empty()) ExportSamples(path);
}

bool MainFrame::SavePicture(const wxString& path) {
    const wxBitmap picture = PlotPicture();
    wxMemoryOutputStream png;
    if (!picture.IsOk() || !picture.ConvertToImage().SaveFile(png, wxBITMAP_TYPE_PNG)) {
        return ReportExportFailure("Save Picture", path);
    }
    std::string bytes(png.GetLength(), '\0');
    png.CopyTo(bytes.data(), bytes.size());
    if (!WriteFileAtomically(ToFsPath(path), bytes))
        return ReportExportFailure("Save Picture", path);
    Log("Saved picture: " + wxFileName(path).GetFullName() + "\n");
    return true;
}

bool MainFrame::ExportSamples(const wxString& path) {
    if (!HasFrameOnScreen()) return false;
    DecodedFrame frame;
    frame.header = m_waveformPanel->m_header;
    frame.channel1 = m_waveformPanel->m_samples[0];
    frame.channel2 = m_waveformPanel->m_samples[1];

    SampleCsvSource about;
    about.program = std::string(Branding::kProduct) + " " + Branding::kVersion;
    about.localTime = LocalTimestamp(std::time(nullptr));
    about.port = m_serialPort->IsOpen() ? m_serialPort->Name() : savedPortName;
    about.probeFactor1 = ProbeFactor(SelectionOf(m_probe1Combo));
    about.probeFactor2 = ProbeFactor(SelectionOf(m_probe2Combo));
    if (!WriteFileAtomically(ToFsPath(path), FormatSampleCsv(about, frame))) {
        return ReportExportFailure("Export Samples", path);
    }
    Log("Exported samples: " + wxFileName(path).GetFullName() + "\n");
    return true;
}

bool MainFrame::ReportExportFailure(const wxString& title, const wxString& path) {
    Log("Error: Could not write " + path + "\n");
    wxMessageBox("Could not write " + path + ".\nNothing was written.", title, wxOK | wxICON_ERROR,
                 this);
    return false;
}

}  // namespace Varnel
