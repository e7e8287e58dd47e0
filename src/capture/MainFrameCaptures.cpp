// Keeping what was captured: the frame on screen saved as a sigrok session,
// WAV or CSV; a saved frame opened again (shown under Hold, so the board's
// frames do not replace it); and a recording of every frame that arrives.
// The formats and the recorder are toolkit-free (CaptureFile, Recorder); this
// file asks for paths, shows the results and says what went wrong.
#include <algorithm>
#include <array>
#include <climits>
#include <ctime>
#include <string>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "app/Branding.h"
#include "app/ControlIds.h"
#include "app/MainFrame.h"
#include "capture/CaptureFile.h"
#include "display/WaveformPanel.h"
#include "serial/SerialPort.h"
#include "settings/FsPath.h"

namespace Varnel {

namespace {

wxString CaptureTitle() {
    return _("Save Capture");
}

// The extension the chosen filter stands for, when the typed name has none
// of ours: "name" saved with the WAV filter becomes "name.wav".
wxString WithExtension(const wxString& path, int filterIndex) {
    // A name with one of the three extensions wins over the filter. Anything else is kept whole
    // and added to: "shot.txt" under the second filter becomes "shot.txt.wav".
    if (CaptureFormatFor(ToFsPath(path))) return path;
    static const char* const kExtensions[] = {".sr", ".wav", ".csv"};
    // The array follows the order of the filters in OnSaveCapture's dialog, so the two must be
    // changed together. An index outside 0 to 2, such as wxNOT_FOUND, falls back to ".sr".
    return path + kExtensions[filterIndex >= 0 && filterIndex < 3 ? filterIndex : 0];
}

}  // namespace

// Labels and enabled states are those of the moment of the call. A menu that lives on is brought
// up to date by the wxEVT_MENU_OPEN handler in BindCaptureCommands and by the SetLabel calls in
// StartRecording and StopRecording. An accelerator is the part of a label after the tab, so
// without accelerators that part is left off.
void MainFrame::AppendCaptureItems(wxMenu& menu, bool withAccelerators) const {
    const bool recording = m_recorder.IsRecording();
    menu.Append(ID_SaveCapture, _("Save Capture..."),
                _("Save the frame on screen as a sigrok session, WAV or CSV file"));
    const wxString open = _("Open Capture...");
    menu.Append(ID_OpenCapture, withAccelerators ? open + "\tCtrl+O" : open,
                _("Show a saved frame (the board's frames wait under Hold)"));
    const wxString record = recording ? _("Stop Recording") : _("Record...");
    menu.Append(ID_Record, withAccelerators ? record + "\tCtrl+R" : record,
                _("Write every frame that arrives to a file until stopped"));
    menu.Enable(ID_SaveCapture, HasFrameOnScreen());
    // An opened recording, a frame at a time, once its first frames are found.
    const bool stepping = CanStepFrames();
    menu.AppendSeparator();
    const auto key = [withAccelerators](const wxString& label, const char* accelerator) {
        return withAccelerators ? label + "\t" + accelerator : label;
    };
    menu.Append(ID_FrameNext, key(_("Next Frame"), "Ctrl+PgDn"),
                _("Show the next frame of the opened recording"));
    menu.Append(ID_FramePrevious, key(_("Previous Frame"), "Ctrl+PgUp"),
                _("Show the frame before in the opened recording"));
    menu.Append(ID_FrameFirst, key(_("First Frame"), "Ctrl+Home"),
                _("Show the first frame of the opened recording"));
    menu.Append(ID_FrameLast, key(_("Last Frame"), "Ctrl+End"),
                _("Show the last frame of the opened recording"));
    menu.Append(ID_FramePlay, key(_("Play / Pause"), "Ctrl+P"),
                _("Play the opened recording from the frame shown, or pause it"));
    menu.AppendCheckItem(ID_PlayAsFastAsItDraws, _("Play As Fast As It Draws"),
                         _("Play a frame after the other as fast as the plot draws them, not at "
                           "the pace they were recorded"));
    menu.Check(ID_PlayAsFastAsItDraws, m_playbackPace.AsFastAsItDraws());
    for (const int id : {ID_FrameNext, ID_FramePrevious, ID_FrameFirst, ID_FrameLast, ID_FramePlay})
        menu.Enable(id, stepping);
}

void MainFrame::BindCaptureCommands() {
    Bind(wxEVT_MENU, &MainFrame::OnSaveCapture, this, ID_SaveCapture);
    Bind(wxEVT_MENU, &MainFrame::OnOpenCapture, this, ID_OpenCapture);
    Bind(wxEVT_MENU, &MainFrame::OnRecord, this, ID_Record);
    // This binds a range of ids: ID_FrameNext to ID_FramePlay must stay consecutive, with the
    // previous, first and last commands between them and no unrelated id, or OnFrameStep misses a
    // command or receives a foreign one.
    Bind(wxEVT_MENU, &MainFrame::OnFrameStep, this, ID_FrameNext, ID_FramePlay);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            // The File menu and the plot's menu both have the item: the
            // pace's own state is the one turned over, the menus follow it.
            const bool fast = !m_playbackPace.AsFastAsItDraws();
            m_playbackPace.SetAsFastAsItDraws(fast);
            // Checking an item from code sends no menu event, so this does not call the handler
            // again.
            if (wxMenuBar* bar = GetMenuBar()) bar->Check(ID_PlayAsFastAsItDraws, fast);
            // A playing recording goes on at the new pace from the frame shown.
            if (m_playing) StartPlayback();
        },
        ID_PlayAsFastAsItDraws);
    // StartRecording, StopRecording and RunPlayback use these timers without a null check, so this
    // function has to run before any of them.
    m_playbackTimer = std::make_unique<wxTimer>(this, ID_PlaybackTimer);
    Bind(wxEVT_TIMER, &MainFrame::OnPlaybackTimer, this, ID_PlaybackTimer);
    m_recordTimer = std::make_unique<wxTimer>(this, ID_RecordTimer);
    Bind(wxEVT_TIMER, &MainFrame::OnRecordTimer, this, ID_RecordTimer);
    // The File menu's item follows whether a frame is there to save.
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        if (wxMenuBar* bar = GetMenuBar()) {
            bar->Enable(ID_SaveCapture, HasFrameOnScreen());
            const bool stepping = CanStepFrames();
            for (const int id :
                 {ID_FrameNext, ID_FramePrevious, ID_FrameFirst, ID_FrameLast, ID_FramePlay})
                bar->Enable(id, stepping);
        }
        // Without Skip the event would end here and other handlers of the menu opening would not
        // see it.
        event.Skip();
    });
}

void MainFrame::OnSaveCapture(wxCommandEvent&) {
    if (!HasFrameOnScreen()) return;
    const std::string name = TimestampedFileName("varnel", std::time(nullptr), ".sr");
    wxFileDialog dialog(this, CaptureTitle(), wxEmptyString, wxString::FromUTF8(name),
                        _("sigrok session (*.sr)") + "|*.sr|" +
                            _("WAV audio, 32-bit float (*.wav)") + "|*.wav|" +
                            _("CSV files (*.csv)") + "|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    SaveCapture(WithExtension(dialog.GetPath(), dialog.GetFilterIndex()));
}

// Copies all it needs from the window first and leaves only the encoding to the function handed to
// WriteInBackground. The format comes from the path's extension alone, so a path with none of the
// three is reported as a failure and nothing is written.
void MainFrame::SaveCapture(const wxString& path) {
    if (!HasFrameOnScreen()) return;
    const std::optional<CaptureFormat> format = CaptureFormatFor(ToFsPath(path));
    if (!format) {
        ReportExportFailure(CaptureTitle(), path);
        return;
    }
    SavedFrame capture;
    capture.frame.header = m_waveformPanel->Model().Header();
    capture.frame.channel1 = m_waveformPanel->Model().Samples(0);
    capture.frame.channel2 = m_waveformPanel->Model().Samples(1);
    capture.rate = m_waveformPanel->Model().Rate();
    capture.clipped = m_waveformPanel->Model().Origin().clipped;
    const std::array<int, 2> probes = ProbeFactors(m_panel);
    capture.probeFactor1 = probes[0];
    capture.probeFactor2 = probes[1];
    // The frame of a file opened: what the file said of its channels, not
    // what the panel's probe selectors happen to say.
    if (!m_openedCapture.empty()) {
        capture.names = m_openedNames;
        // When the opened file named no probe factors, the panel's values stay in the two fields
        // and this flag marks them as not known.
        capture.probesKnown = m_openedProbes.has_value();
        if (m_openedProbes) {
            capture.probeFactor1 = (*m_openedProbes)[0];
            capture.probeFactor2 = (*m_openedProbes)[1];
        }
    }
    SampleCsvSource about;
    about.program = std::string(Branding::kProduct) + " " + Branding::kVersion;
    about.localTime = LocalTimestamp(std::time(nullptr));
    // With the port closed, as when a file is viewed offline, the saved port name is written
    // instead.
    about.port = m_serialPort->IsOpen() ? m_serialPort->Name() : savedPortName;
    about.averagedFrames = m_shownAveraged;  // a CSV says when the trace is a mean
    // The lambda owns copies of everything, the math column included, which is taken here at the
    // call. Encoding therefore sees the frame as it was when Save was chosen, even if a new one is
    // drawn meanwhile. The pointer to the column is good only while the lambda runs.
    WriteInBackground(
        CaptureTitle(), path, _("Saved capture: "),
        [format = *format, about, capture = std::move(capture), math = MathColumnOnScreen()] {
            return EncodeCapture(format, about, capture, math ? &*math : nullptr);
        });
}

void MainFrame::OnOpenCapture(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Open Capture"), wxEmptyString, wxEmptyString,
                        _("Captures (*.sr;*.csv)") + "|*.sr;*.csv|" + _("sigrok session (*.sr)") +
                            "|*.sr|" + _("CSV files (*.csv)") + "|*.csv",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) OpenCapture(dialog.GetPath());
}

// The file is read before any member changes, so a failed open returns false with the screen, the
// title and an earlier opened recording as they were. On success the first frame is shown at once,
// and indexing of a CSV goes on after the return.
bool MainFrame::OpenCapture(const wxString& path) {
    const CaptureRead read = ReadCapture(ToFsPath(path));
    const wxString name = wxFileName(path).GetFullName();
    if (!read.capture) {
        Log(wxString::Format(_("Error: Could not open %s"), name) + ": " +
            wxString::FromUTF8(read.error) + "\n");
        wxMessageBox(wxString::Format(_("%s cannot be opened as a capture."), name) + "\n" +
                         wxString::FromUTF8(read.error),
                     _("Open Capture"), wxOK | wxICON_ERROR, this);
        return false;
    }
    // Hold first: a frame arriving from the board must not replace this one.
    PanelState held = m_panel;
    held.hold = true;
    ShowPanel(held);
    const DecodedFrame& f = read.capture->frame;
    m_waveformPanel->SetFrameData(f.channel1, f.channel2, f.header, OriginOf(*read.capture));
    m_shownAveraged = 0;  // the file's frame, as it was saved
    m_openedCapture = name;
    m_openedNames = read.capture->names;
    // Reset first, so a file that states no probe factors does not inherit those of the file
    // opened before it.
    m_openedProbes.reset();
    if (read.capture->probesKnown)
        m_openedProbes = std::array<int, 2>{read.capture->probeFactor1, read.capture->probeFactor2};
    SetTitle(wxString(Branding::kProduct) + " - " + name);
    Log(wxString::Format(_("Opened capture: %s"), name) + "\n");
    // A recording: its frames are found in the background, and it can be
    // stepped through once they are.
    StopPlayback();
    // The old index goes before m_recordingPath changes: ShowRecordingFrame uses path and index
    // together, and an index of one file must not be applied to another. With both pointers empty,
    // ShowFrameIndicator also hides the slider left from the earlier recording.
    m_indexing.reset();
    m_recordingIndex.reset();
    m_frameShown = 0;
    m_frameShownTime = read.capture->timeMicros;
    ShowFrameIndicator();
    // Only a CSV is indexed. A sigrok session leaves m_recordingIndex empty and is shown as a
    // single frame.
    if (CaptureFormatFor(ToFsPath(path)) == CaptureFormat::Csv) {
        m_recordingPath = ToFsPath(path);
        // Both callbacks only queue a call with CallAfter, so OnIndexReady and OnIndexGrew run
        // from the window's event loop, where its members and controls may be touched. By then
        // another file may have been opened, which is why both handlers check m_indexing again.
        m_indexing = std::make_unique<BackgroundIndex>(
            m_recordingPath, [this] { CallAfter([this] { OnIndexReady(); }); },
            [this] { CallAfter([this] { OnIndexGrew(); }); });
    }
    return true;
}

// A call queued by an index since dropped finds m_indexing empty, or a newer one still at work,
// and returns. Otherwise the complete index replaces the partial one from OnIndexGrew.
void MainFrame::OnIndexReady() {
    if (!m_indexing || !m_indexing->Finished()) return;
    m_recordingIndex = m_indexing->Take();
    // An empty m_indexing means that no more frames will come: ShowFrameIndicator then gives no
    // percentage, and RunPlayback stops at the last frame instead of waiting there.
    m_indexing.reset();
    // A CSV with one frame is an ordinary capture, so its index is thrown away and no stepping is
    // offered.
    if (!m_recordingIndex || m_recordingIndex->Frames() < 2) {
        m_recordingIndex.reset();
        StopPlayback();
        ShowFrameIndicator();
        return;
    }
    Log(wxString::Format("%s holds %llu frames\n", m_openedCapture,
                         static_cast<unsigned long long>(m_recordingIndex->Frames())));
    ShowFrameIndicator();
}

// Puts a partial index in place so that stepping can begin early. Once the indexing has finished
// this does nothing, and the result is left to OnIndexReady.
void MainFrame::OnIndexGrew() {
    if (!m_indexing || m_indexing->Finished()) return;
    RecordingIndex sofar = m_indexing->SoFar();
    if (sofar.Frames() < 2) return;
    m_recordingIndex = std::move(sofar);
    ShowFrameIndicator();
}

void MainFrame::OnFrameStep(wxCommandEvent& event) {
    if (!CanStepFrames()) return;
    // While the index grows this is the last frame found so far, so Last Frame goes there and not
    // to the end of the file. The subtraction relies on the check above, as zero frames would wrap
    // around.
    const std::size_t last = m_recordingIndex->Frames() - 1;
    if (event.GetId() == ID_FramePlay) {
        if (m_playing) {
            StopPlayback();
        } else {
            // From the start again once at the end.
            if (m_frameShown >= last && !m_indexing) ShowRecordingFrame(0);
            StartPlayback();
        }
        return;
    }
    // A step of the user's own ends the playing.
    StopPlayback();
    std::size_t frame = m_frameShown;
    switch (event.GetId()) {
        case ID_FrameNext:
            frame = std::min(last, frame + 1);
            break;
        case ID_FramePrevious:
            frame = frame > 0 ? frame - 1 : 0;
            break;
        case ID_FrameFirst:
            frame = 0;
            break;
        // ID_FrameLast is what remains here, since ID_FramePlay has returned above.
        default:
            frame = last;
            break;
    }
    // At either end the clamped frame equals the one shown, and the file is not read again for
    // nothing.
    if (frame != m_frameShown) ShowRecordingFrame(frame);
}

void MainFrame::OnFrameSlider(wxCommandEvent& event) {
    if (!CanStepFrames()) return;
    StopPlayback();
    const int value = event.GetInt();
    // Clamped at both ends: with 200 frames, -1 gives frame 0 and 500 gives frame 199.
    const std::size_t frame =
        std::min<std::size_t>(value < 0 ? 0 : std::size_t(value), m_recordingIndex->Frames() - 1);
    if (frame != m_frameShown) ShowRecordingFrame(frame);
}

// Ties the pace to the frame shown and the present moment. Resuming after a pause, or changing the
// pace while playing, thus starts a fresh count and does not rush through the time that passed in
// between.
void MainFrame::StartPlayback() {
    m_playing = true;
    m_playbackPace.Start(m_frameShown, m_clock());
    RunPlayback();
}

// One turn of the playing: ask the pace for a frame, show it, then start the one-shot timer that
// leads back here. As the timer is started only after the drawing, slow drawing cannot pile up
// timer events.
void MainFrame::RunPlayback() {
    if (!m_playing) return;
    if (!CanStepFrames()) {
        StopPlayback();
        return;
    }
    const PlaybackPace::Step step =
        m_playbackPace.Next(m_clock(), m_recordingIndex->Frames(),
                            [this](std::size_t f) { return m_recordingIndex->TimeMicros(f); });
    // The step can jump several frames or none. With frames 50 ms apart and frame 0 started at 0
    // ms, a turn at 120 ms passes the due times 50 and 100, shows frame 2 and waits 30 ms for the
    // one due at 150.
    if (step.frame != m_frameShown) {
        if (!ShowRecordingFrame(step.frame)) {
            StopPlayback();
            return;
        }
        // Drawn now, so the next frame's wait starts from a frame on screen.
        m_waveformPanel->Update();
    }
    if (step.last) {
        // At the last frame found so far: more may come while the index grows.
        if (m_indexing)
            m_playbackTimer->StartOnce(100);
        else
            StopPlayback();
        return;
    }
    // The cast to int cannot overflow, because the pace caps each gap at kLongestGap, two seconds.
    m_playbackTimer->StartOnce(static_cast<int>(std::max<long long>(1, step.wait.count())));
}

void MainFrame::OnPlaybackTimer(wxTimerEvent&) {
    RunPlayback();
}

// May be called when nothing plays, or before the timer exists. Clearing m_playing matters as well
// as stopping the timer: a timer event already queued then ends at the top of RunPlayback.
void MainFrame::StopPlayback() {
    m_playing = false;
    if (m_playbackTimer) m_playbackTimer->Stop();
}

// Reads a single frame from the file by way of the index. It dereferences m_recordingIndex, so
// callers check CanStepFrames first. If the read fails, the old frame and its number stay on
// screen and false tells RunPlayback to stop.
bool MainFrame::ShowRecordingFrame(std::size_t frame) {
    const CaptureRead read = ReadRecordingFrame(m_recordingPath, *m_recordingIndex, frame);
    if (!read.capture) {
        // Frames are numbered from 0 inside and from 1 in messages, so frame 0 is reported as 1.
        Log(wxString::Format(_("Error: Could not read frame %llu of %s: %s"),
                             static_cast<unsigned long long>(frame + 1), m_openedCapture,
                             wxString::FromUTF8(read.error)) +
            "\n");
        return false;
    }
    const DecodedFrame& f = read.capture->frame;
    m_waveformPanel->SetFrameData(f.channel1, f.channel2, f.header, OriginOf(*read.capture));
    m_shownAveraged = 0;
    m_frameShown = frame;
    m_frameShownTime = read.capture->timeMicros;
    ShowFrameIndicator();
    return true;
}

// Brings the corner text and the slider in line with the index, the frame shown and the indexing
// progress. Call it after changing any of these, since nothing else here updates them.
void MainFrame::ShowFrameIndicator() {
    if (!m_waveformPanel) return;
    const bool stepping = CanStepFrames();
    // Nothing in the corner for a single capture, or before the first
    // frames of a recording are found.
    std::string text;
    if (stepping) {
        std::optional<int> percent;
        if (m_indexing) percent = m_indexing->PercentRead();
        text =
            RecordingFrameText(m_frameShown, m_recordingIndex->Frames(), m_frameShownTime, percent);
    }
    m_waveformPanel->SetPlayback(text);
    if (!m_frameSlider) return;
    if (stepping) {
        // The slider takes an int, so a frame count beyond INT_MAX is capped.
        const int last = static_cast<int>(
            std::min<std::size_t>(m_recordingIndex->Frames() - 1, std::size_t(INT_MAX)));
        // The range is set before the value, because a slider does not hold a value outside its
        // range. It is touched only when the count has changed, as this runs for each frame
        // played.
        if (m_frameSlider->GetMax() != last) m_frameSlider->SetRange(0, last);
        m_frameSlider->SetValue(static_cast<int>(std::min<std::size_t>(m_frameShown, last)));
    }
    // A new layout is needed only when the slider appears or disappears, not for every frame.
    if (m_frameSlider->IsShown() != stepping) {
        m_frameSlider->Show(stepping);
        if (m_frameSliderLabel) m_frameSliderLabel->Show(stepping);
        Layout();
    }
}

void MainFrame::ForgetOpenedCapture() {
    StopPlayback();
    m_indexing.reset();
    m_recordingIndex.reset();
    ShowFrameIndicator();
    // An empty name means no file is open, and the title is then left alone. SaveCapture tests the
    // same name before using m_openedNames and m_openedProbes, so those two may keep their old
    // contents.
    if (m_openedCapture.empty()) return;
    m_openedCapture.clear();
    SetTitle(Branding::kProduct);
}

void MainFrame::OnRecord(wxCommandEvent&) {
    if (m_recorder.IsRecording()) {
        StopRecording();
        return;
    }
    const std::string name = TimestampedFileName("varnel-recording", std::time(nullptr), ".csv");
    wxFileDialog dialog(this, _("Record"), wxEmptyString, wxString::FromUTF8(name),
                        _("CSV files (*.csv)") + "|*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    wxString path = dialog.GetPath();
    // Recordings are CSV only, so another known extension is not accepted either: "run.wav"
    // becomes "run.wav.csv".
    if (CaptureFormatFor(ToFsPath(path)) != CaptureFormat::Csv) path += ".csv";
    StartRecording(path);
}

// The probe factors are not filled in here: the recorder takes them from the first frame it is
// given and writes them ahead of its rows. On failure no timer is started and the menu keeps its
// label.
bool MainFrame::StartRecording(const wxString& path) {
    SampleCsvSource about;
    about.program = std::string(Branding::kProduct) + " " + Branding::kVersion;
    about.localTime = LocalTimestamp(std::time(nullptr));
    about.port = m_serialPort->IsOpen() ? m_serialPort->Name() : savedPortName;
    if (!m_recorder.Start(ToFsPath(path), about, Recorder::Clock::now())) {
        Log(wxString::Format(_("Error: Could not write %s"), path) + "\n");
        wxMessageBox(wxString::FromUTF8(m_recorder.Error()), _("Record"), wxOK | wxICON_ERROR,
                     this);
        return false;
    }
    // SetLabel replaces the whole text, accelerator included, so Ctrl+R has to be given again or
    // the key would be lost.
    if (wxMenuBar* bar = GetMenuBar()) bar->SetLabel(ID_Record, _("Stop Recording") + "\tCtrl+R");
    Log(wxString::Format(_("Recording to %s"), wxFileName(path).GetFullName()) + "\n");
    // The timer writes out buffered rows when frames stop arriving, and keeps the elapsed time
    // moving.
    m_recordTimer->Start(1000, wxTIMER_CONTINUOUS);
    ShowRecordingIndicator();
    return true;
}

// Reached from the menu command, and from RecordFrame and OnRecordTimer when the recorder reports
// that it cannot go on.
void MainFrame::StopRecording() {
    const bool failed = !m_recorder.IsRecording() && !m_recorder.Error().empty();
    m_recorder.Stop();
    m_recordTimer->Stop();
    if (wxMenuBar* bar = GetMenuBar()) bar->SetLabel(ID_Record, _("Record...") + "\tCtrl+R");
    if (m_waveformPanel) m_waveformPanel->SetRecording(std::string());
    // The recorder's counters and path remain after Stop and are cleared only by its next Start,
    // so they can still be read here.
    const unsigned long long frames = m_recorder.Frames();
    const wxString file =
        wxFileName(wxString::FromUTF8(m_recorder.Path().u8string())).GetFullName();
    if (!failed) {
        // English keeps "frames" for one frame too, as it always has.
        Log(wxString::Format(wxPLURAL("Recording stopped: %llu frames in %s",
                                      "Recording stopped: %llu frames in %s", frames),
                             frames, file) +
            "\n");
        return;
    }
    const wxString why = wxString::FromUTF8(m_recorder.Error());
    Log(wxString::Format(_("Error: Recording stopped: %s"), why) + "\n");
    FlushLog();
    wxMessageBox(wxString::Format(_("The recording stopped: %s"), why) + "\n" +
                     wxString::FromUTF8(RecordingKeptText(m_recorder)),
                 _("Record"), wxOK | wxICON_ERROR, this);
}

// To be called only during a recording: Add also returns false when none is running, and that
// would be announced as a stop. The probe factors of the first frame go into the file's heading,
// and later ones are not used.
void MainFrame::RecordFrame(const DecodedFrame& frame) {
    const std::array<int, 2> probes = ProbeFactors(m_panel);
    if (!m_recorder.Add(frame, probes[0], probes[1], Recorder::Clock::now())) {
        StopRecording();
    }
}

void MainFrame::OnRecordTimer(wxTimerEvent&) {
    // Tick writes only if a second has passed since the last write, and returns false once writing
    // has failed. StopRecording then stops this timer too.
    if (!m_recorder.Tick(Recorder::Clock::now())) {
        StopRecording();
        return;
    }
    ShowRecordingIndicator();
}

void MainFrame::ShowRecordingIndicator() {
    if (!m_waveformPanel) return;
    const std::string text = RecordingIndicator(m_recorder.Elapsed(Recorder::Clock::now()),
                                                m_recorder.Frames(), m_recorder.Bytes());
    m_waveformPanel->SetRecording(text + (m_panel.hold ? "  " + _("(held)").utf8_string() : ""));
}

}  // namespace Varnel
