// The transmit path: every command except the frame request goes out through
// SendCommand, which hands it to the acquisition cycle (the one writer to the
// board, which keeps the commands in order around a generator's pause) and
// echoes it when Log TX is on, when it is written.
#include <optional>
#include <string>

#include <wx/wx.h>

#include "app/MainFrame.h"
#include "protocol/Commands.h"
#include "protocol/GeneratorRow.h"
#include "serial/SerialPort.h"

namespace Varnel {

namespace {

constexpr int kWaveformOff = 0;  // the selector's first entry
constexpr double kOffFrequencyHz = 1000.0;

}  // namespace

void MainFrame::SendCommand(const std::string& text) {
    // A closed port writes nothing; a failed or short write is not retried: the
    // next frame request and the board's frames are the only feedback. A
    // command held back behind a generator's pause is echoed when it goes out.
    if (m_acquisition.Send(text)) EchoCommand(text);
    CheckLineHealth();
}

void MainFrame::EchoCommand(const std::string& text) {
    // The command's own carriage return ends the log line.
    if (m_logTx) LogTraffic("TX: " + wxString::FromUTF8(text.data(), text.size()));
}

void MainFrame::SendSyncCommand() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    const bool xyMode = m_panel.sweep == 0;
    SendCommand(FormatSyncCommand(m_panel.syncSource, m_panel.syncPolarity, m_panel.syncPosition,
                                  m_panel.syncLevel, xyMode));
}

void MainFrame::SendSigGenCommand(int generator) {
    if (!m_serialPort || !m_serialPort->IsOpen()) {
        Log(_("Error: Serial port not open") + "\n");
        return;
    }

    if (generator != 0 && generator != 1) {
        Log(_("Error: No setting field") + "\n");
        return;
    }
    const std::size_t g = static_cast<std::size_t>(generator);
    const wxComboBox* choices = g == 0 ? m_sigGen1WaveCombo : m_sigGen2WaveCombo;
    const int waveform = m_panel.genWave[g];
    if (waveform < 0 || waveform >= static_cast<int>(choices->GetCount())) {
        Log(_("Error: Invalid waveform") + "\n");
        return;
    }

    // The field keeps what the user typed; only the command is clamped.
    std::optional<double> hz = ParseFrequency(m_panel.genFreq[g]);
    // "Off" makes no frequency, so no field can stand in the way of turning a
    // generator off; the board still takes one in range with the waveform.
    if (!hz && waveform == kWaveformOff) hz = kOffFrequencyHz;
    if (!hz) {
        Log(_("Error: Invalid Freq") + "\n");
        return;
    }

    const std::string command = FormatSigGenCommand(generator, waveform, *hz, m_panel.genAmpl[g]);
    m_generatorSet[g] = command;
    SendGeneratorCommand(command);
    SetGeneratorNote(g, GeneratorNote(waveform, ClampFrequency(*hz), m_panel.genAmpl[g]));
}

void MainFrame::SendGeneratorCommand(const std::string& command) {
    // The board takes a second over the new setting. The cycle writes nothing
    // else meanwhile, then drains the line (the rest of a frame, any chatter)
    // and sends what the user did in between, in order, and asks for a fresh
    // frame; the window goes on meanwhile. "Drained" is logged at the end.
    if (m_acquisition.SendGenerator(command)) EchoCommand(command);
    CheckLineHealth();
    ScheduleAcquisitionStep();
}

// A board that was reset or swapped puts out whatever it starts with, while
// the generator rows still show what the user Set.
void MainFrame::ResendGenerators() {
    for (const std::string& command : m_generatorSet) {
        if (command.empty() || !m_serialPort || !m_serialPort->IsOpen()) continue;
        SendGeneratorCommand(command);
    }
}

}  // namespace Varnel
