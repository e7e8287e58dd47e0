/*
 * Drives the real main window from a test, with the simulated board answering on its own thread.
 * The fixture makes a private settings folder, starts the board and builds the window with its
 * timer stopped; the peer then ticks by hand and raises control events. Handlers run inside those
 * calls, so their direct effects can be checked on return, while board replies need more ticks.
 * Start the board before the window if it is to connect while being built.
 */
#include "support/AppFixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/App.h"

namespace Varnel {

// Ticks before it tests, so `done` is judged at least once after a tick even with a timeout of 0.
bool MainFrameTestPeer::TickUntil(const std::function<bool()>& done, int timeoutMs, int periodMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Tick();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
    }
}

bool MainFrameTestPeer::TickUntilFrame(int timeoutMs, int periodMs) {
    // Taken before the first tick, so a frame decoded earlier doesn't count.
    const std::uint64_t before = frame->m_acquisition.FramesDecoded();
    if (!TickUntil([&] { return frame->m_acquisition.FramesDecoded() > before; }, timeoutMs,
                   periodMs)) {
        return false;
    }
    // Requests keep a beat of one a tick period: at these quick ticks the next
    // one may be a few ticks away. Tests take the frame and its follow-up
    // request together.
    TickUntil([&] { return frame->m_acquisition.FramePending() || frame->m_panel.hold; },
              2 * static_cast<int>(AcquisitionCycle::kTickPeriod.count()), periodMs);
    // The second wait's result is dropped on purpose: the frame did arrive, even if no request
    // followed within two tick periods. With hold on, that wait ends after one tick.
    return true;
}

// Setting a selection from code raises no event in wxWidgets, so the handler would not hear of it;
// the event is built and sent by hand. The other helpers for boxes, sliders and lists do the same.
void MainFrameTestPeer::Select(wxComboBox* combo, int index) {
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(index);
    event.SetString(combo->GetString(index));
    combo->GetEventHandler()->ProcessEvent(event);
}

void MainFrameTestPeer::SetChecked(wxCheckBox* box, bool checked) {
    box->SetValue(checked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(checked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

void MainFrameTestPeer::Scroll(wxSlider* slider, int value, wxEventType type) {
    slider->SetValue(value);
    wxScrollEvent event(type, slider->GetId(), value,
                        slider->HasFlag(wxSL_VERTICAL) ? wxVERTICAL : wxHORIZONTAL);
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
}

void MainFrameTestPeer::Type(wxTextCtrl* field, const wxString& text) {
    field->SetValue(text);  // raises the field's text event, as typing does
}

void MainFrameTestPeer::Click(int buttonId) {
    wxWindow* button = frame->FindWindow(buttonId);
    // A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_NE(button, nullptr) << buttonId;
    wxCommandEvent event(wxEVT_BUTTON, buttonId);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Goes straight to the frame without looking at the menu item, so a greyed item's command is
// delivered too.
void MainFrameTestPeer::Menu(int menuId) {
    wxCommandEvent event(wxEVT_MENU, menuId);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

void MainFrameTestPeer::PickPort(int index) {
    wxListBox* list = frame->m_portList;
    list->SetSelection(index);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(index);
    list->GetEventHandler()->ProcessEvent(event);
}

void MainFrameTestPeer::DoubleClickPort() {
    wxListBox* list = frame->m_portList;
    wxCommandEvent event(wxEVT_LISTBOX_DCLICK, list->GetId());
    event.SetEventObject(list);
    event.SetInt(list->GetSelection());
    list->GetEventHandler()->ProcessEvent(event);
}

void AppFixture::SetUp() {
    char pattern[] = "/tmp/varnel-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(ConfigHome());
    setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    SelectStandardPathsLayout();
    SerialPort::SetFixedDevicesEnabled(false);
    // Not a member of the fixture, so a port name left by an earlier test would carry over.
    savedPortName.clear();
}

// The window goes before the board it may be connected to, and the folder last, once neither uses
// it. The error code keeps a failed removal from throwing.
void AppFixture::TearDown() {
    DestroyFrame();
    if (m_board) m_board->Stop();
    m_board.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

// The name and folder replace those in `options`. The reference holds until the next StartBoard or
// TearDown.
Sim::BoardSim& AppFixture::StartBoard(const std::string& portName, Sim::SimOptions options) {
    options.portName = portName;
    options.portsDir = PortsFolder();
    m_board = std::make_unique<Sim::BoardSim>(std::move(options));
    std::string error;
    EXPECT_TRUE(m_board->Open(error)) << error;
    m_board->Start();
    return *m_board;
}

MainFrameTestPeer& AppFixture::MakeFrame() {
    m_frame = new MainFrame();
    m_peer = std::make_unique<MainFrameTestPeer>(m_frame);
    m_peer->Timer().Stop();
    return *m_peer;
}

void AppFixture::DestroyFrame() {
    if (!m_frame) return;
    m_frame->Destroy();
    // Destroy only schedules the deletion; idle processing carries it out.
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    // Cleared so that TearDown may call this again after a test already has. References from
    // MakeFrame are dead from here on.
    m_frame = nullptr;
    m_peer.reset();
}

// Call before MakeFrame, as the window reads its settings while being built.
void AppFixture::WriteSettingsFile(const std::string& text) {
    std::filesystem::create_directories(SettingsFolder());
    std::ofstream(SettingsFolder() + "/config.cfg", std::ios::binary) << text;
}

// A missing file reads as an empty string.
std::string AppFixture::ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// `count` is compared with all that Received() holds, not counted from this call.
bool AppFixture::WaitForCommands(std::size_t count, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_board->Received().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace Varnel
