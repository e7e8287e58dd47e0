// How long each user action keeps the window's event loop from running.
//
// The real main window runs against the simulated board in this process, on
// a real event loop under a display (run it under tests/support/with-xvfb).
// A 5 ms timer probes the loop: the longest gap between two of its ticks
// while an action runs is how long the window could not repaint or react.
// Each action is driven the way a user's click reaches the window (a button
// or menu event), then the loop runs on for a while so that what the action
// set going (a generator's pause and drain, a reconnection) is measured too.
//
//   tests/support/with-xvfb build/varnel_stalls [--points N] [--pace-baud B] [--runs N]
//                                               [--only TEXT] [--recording FILE.csv]
//
// With --recording, the actions end with the recording opened (the handler
// ends once its first frame is painted) and stepped a frame at a time (read,
// measured and painted), each line also giving the program's resident memory.
//
// Prints one line per action: the longest gap in ms over all runs, the median
// of the per-run longest gaps, and the longest time the action's own handler
// took, as wall time and as the GUI thread's CPU time. The gaps include
// whatever else the machine does (the first line, with no action, is that
// floor); the handler's CPU time does not depend on the machine's load. Run by
// hand; not part of CI.
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include "BoardSim.h"
#include "app/App.h"
#include "app/ControlIds.h"
#include "app/MainFrame.h"
#include "display/WaveformPanel.h"
#include "serial/SerialPort.h"

namespace Varnel {

// The bench's view of the window's private operations (the same friend the
// GUI tests use; this program links none of them).
struct MainFrameTestPeer {
    explicit MainFrameTestPeer(MainFrame* f) : frame(f) {}
    MainFrame* frame;

    void Click(int id) {
        wxWindow* control = frame->FindWindow(id);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
    void Menu(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    void PickPort(const wxString& name) {
        wxListBox* list = frame->m_portList;
        const int index = list->FindString(name);
        list->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(index);
        list->GetEventHandler()->ProcessEvent(event);
    }
    void SelectGeneratorWave(int index) { frame->m_sigGen1WaveCombo->SetSelection(index); }
    bool SavePreset(const wxString& name) {
        const bool ok = frame->SaveSettings(frame->GetPresetsFolder() + "/" + name + ".cfg");
        frame->RebuildPresetMenu();
        return ok;
    }
    void ExportSamples(const wxString& path) { frame->ExportSamples(path); }
    void SavePicture(const wxString& path) { frame->SavePicture(path); }
    void SaveCapture(const wxString& path) { frame->SaveCapture(path); }
    unsigned PointsOnScreen() const { return frame->m_waveformPanel->Model().Header().Points(); }
    // Opened, and on screen before it returns.
    void OpenRecording(const wxString& path) {
        frame->OpenCapture(path);
        frame->m_waveformPanel->Update();
    }
    void NextFrame() {
        Menu(ID_FrameNext);
        frame->m_waveformPanel->Update();
    }
    std::size_t FramesFound() const {
        return frame->m_recordingIndex ? frame->m_recordingIndex->Frames() : 0;
    }
};

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Options {
    int points = 32768;
    long paceBaud = 0;
    int runs = 3;
    std::string only;  // runs only the actions whose name holds this text
    std::string recording;
};

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Ticks every 5 ms and keeps the longest gap between two ticks since Mark.
class LoopProbe : public wxTimer {
public:
    void Mark() {
        m_last = Clock::now();
        m_longest = Clock::duration::zero();
    }
    double LongestMs() const {
        return std::chrono::duration<double, std::milli>(std::max(m_longest, Clock::now() - m_last))
            .count();
    }
    void Notify() override {
        const Clock::time_point now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

private:
    Clock::time_point m_last = Clock::now();
    Clock::duration m_longest{};
};

struct Action {
    const char* name;
    std::function<void()> run;
    int watchMs;  // how long the loop is watched after the action starts
};

class StallApp : public wxApp {
public:
    explicit StallApp(Options options) : m_options(options) {}

    bool OnInit() override {
        SelectStandardPathsLayout();
        wxImage::AddHandler(new wxPNGHandler);
        SerialPort::SetFixedDevicesEnabled(false);
        const std::string settings = m_root + "/config/Varnel";
        std::filesystem::create_directories(settings + "/ports");
        std::filesystem::create_directories(settings + "/presets");
        std::ofstream(settings + "/config.cfg")
            << "ComPort COM220\nFFT1 1\nFFT2 1\nWinX 0\nWinY 0\nWinW 1320\nWinH 800\n";

        Sim::SimOptions sim;
        sim.portName = "COM220";
        sim.portsDir = settings + "/ports";
        sim.paceBaud = m_options.paceBaud;
        sim.forcePoints = m_options.points;
        m_board = std::make_unique<Sim::BoardSim>(sim);
        std::string error;
        if (!m_board->Open(error)) {
            std::fprintf(stderr, "varnel_stalls: %s\n", error.c_str());
            return false;
        }
        m_board->Start();

        m_frame = new MainFrame();
        m_frame->Show();
        m_peer = std::make_unique<MainFrameTestPeer>(m_frame);
        m_peer->SelectGeneratorWave(1);
        m_peer->SavePreset("bench");

        const wxString out = wxString::FromUTF8(m_root);
        m_actions = {
            {"nothing (the floor)", [] {}, 1500},
            {"generator 1 Set", [this] { m_peer->Click(ID_SigGen1Set); }, 2500},
            {"Defaults", [this] { m_peer->Click(ID_Defaults); }, 500},
            {"load a preset", [this] { m_peer->Menu(ID_PresetFirst); }, 500},
            {"Refresh (port list)", [this] { m_peer->Click(ID_Refresh); }, 500},
            {"connect (pick the port)", [this] { m_peer->PickPort("COM220"); }, 1500},
            {"export samples as CSV", [this, out] { m_peer->ExportSamples(out + "/s.csv"); }, 500},
            {"save picture as PNG", [this, out] { m_peer->SavePicture(out + "/p.png"); }, 500},
            {"save capture (.sr)", [this, out] { m_peer->SaveCapture(out + "/c.sr"); }, 500},
        };
        if (!m_options.recording.empty()) {
            const wxString path = wxString::FromUTF8(m_options.recording);
            m_actions.push_back(
                {"open the recording", [this, path] { m_peer->OpenRecording(path); }, 500});
            for (int i = 0; i < 5; ++i)
                m_actions.push_back({"next frame", [this] { m_peer->NextFrame(); }, 200});
        }
        if (!m_options.only.empty()) {
            m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(),
                                           [this](const Action& a) {
                                               return std::string(a.name).find(m_options.only) ==
                                                      std::string::npos;
                                           }),
                            m_actions.end());
            if (m_actions.empty()) {
                std::fprintf(stderr, "varnel_stalls: no action matches %s\n",
                             m_options.only.c_str());
                return false;
            }
        }
        m_longest.assign(m_actions.size(), {});
        m_handlerWall.assign(m_actions.size(), 0);
        m_handlerCpu.assign(m_actions.size(), 0);

        m_probe.Start(5);
        m_step.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
        // Let the window come up and the first frames arrive.
        m_step.StartOnce(m_options.paceBaud > 0 ? 15000 : 3000);
        return true;
    }

    int OnExit() override {
        if (m_board) m_board->Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
        return wxApp::OnExit();
    }

    std::string m_root;

private:
    // Ends the watch of the running action (if any) and starts the next one.
    void Step() {
        if (m_current >= 0) {
            m_longest[m_current].push_back(m_probe.LongestMs());
            std::fprintf(
                stderr,
                "run %d, %s: %.1f ms (handler %.1f ms), %ld kB resident, %zu frames found\n",
                m_run + 1, m_actions[m_current].name, m_longest[m_current].back(), m_lastHandlerMs,
                ResidentKb(), m_peer->FramesFound());
        }
        if (m_current < 0 && m_peer->PointsOnScreen() == 0) {
            std::fprintf(stderr, "varnel_stalls: no frame on screen yet\n");
        }
        ++m_current;
        if (m_current == static_cast<int>(m_actions.size())) {
            m_current = 0;
            if (++m_run == m_options.runs) return Report();
        }
        const Action& action = m_actions[m_current];
        m_probe.Mark();
        const Clock::time_point wall = Clock::now();
        const double cpu = ThreadCpuMs();
        action.run();
        m_handlerCpu[m_current] = std::max(m_handlerCpu[m_current], ThreadCpuMs() - cpu);
        m_lastHandlerMs = std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
        m_handlerWall[m_current] = std::max(m_handlerWall[m_current], m_lastHandlerMs);
        m_step.StartOnce(action.watchMs);
    }

    void Report() {
        std::printf("points %d, %s; probe 5 ms; %d runs; all figures in ms\n", m_options.points,
                    m_options.paceBaud > 0 ? "paced" : "pty speed", m_options.runs);
        std::printf("%-28s %10s %10s %12s %12s\n", "action", "longest", "median", "handler wall",
                    "handler cpu");
        for (std::size_t i = 0; i < m_actions.size(); ++i) {
            std::vector<double> gaps = m_longest[i];
            std::sort(gaps.begin(), gaps.end());
            std::printf("%-28s %10.1f %10.1f %12.1f %12.1f\n", m_actions[i].name, gaps.back(),
                        gaps[gaps.size() / 2], m_handlerWall[i], m_handlerCpu[i]);
        }
        std::fflush(stdout);
        m_probe.Stop();
        m_frame->Close(true);
    }

    Options m_options;
    std::unique_ptr<Sim::BoardSim> m_board;
    MainFrame* m_frame = nullptr;
    std::unique_ptr<MainFrameTestPeer> m_peer;
    std::vector<Action> m_actions;
    std::vector<std::vector<double>> m_longest;
    std::vector<double> m_handlerWall;  // the longest over the runs, ms
    std::vector<double> m_handlerCpu;
    LoopProbe m_probe;
    wxTimer m_step;
    int m_current = -1;
    int m_run = 0;
    double m_lastHandlerMs = 0;
};

}  // namespace
}  // namespace Varnel

int main(int argc, char** argv) {
    Varnel::Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (arg == "--points")
            options.points = static_cast<int>(value);
        else if (arg == "--pace-baud")
            options.paceBaud = value;
        else if (arg == "--runs")
            options.runs = static_cast<int>(std::max(1L, value));
        else if (arg == "--only")
            options.only = argv[i + 1];
        else if (arg == "--recording")
            options.recording = argv[i + 1];
    }
    char pattern[] = "/tmp/varnel-stalls-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    setenv("XDG_CONFIG_HOME", (std::string(pattern) + "/config").c_str(), 1);
    auto* app = new Varnel::StallApp(options);
    app->m_root = pattern;
    wxApp::SetInstance(app);
    int wxArgc = 1;
    return wxEntry(wxArgc, argv);
}
