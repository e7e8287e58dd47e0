// The transmit path: every command except the frame request goes out through
// SendCommand, which writes it in one piece and echoes it when Log TX is on.
#include <cstdint>
#include <optional>

#include <wx/wx.h>

#include "app/MainFrame.h"
#include "protocol/BoardSetup.h"
#include "protocol/Commands.h"
#include "serial/SerialPort.h"

namespace Varnel {

namespace {

constexpr int kTimerPeriodMs = 50;
constexpr int kWaveformOff = 0;  // the selector's first entry
constexpr double kOffFrequencyHz = 1000.0;

}  // namespace

void MainFrame::SendCommand(const std::string& text) {
    // A closed port writes nothing; a failed or short write is not retried: the
    // next frame request and the board's frames are the only feedback.
    if (m_serialPort) {
        m_serialPort->Write(reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<int>(text.size()));
    }
    // The command's own carriage return ends the log line.
    if (m_logTx) Log("TX: " + wxString::FromUTF8(text.data(), text.size()));
    CheckLineHealth();
}

void MainFrame::SendSyncCommand() {
    if (!m_serialPort || !m_serialPort->IsOpen()) return;
    const bool xyMode = m_sweepCombo && m_sweepCombo->GetSelection() == 0;
    SendCommand(
        FormatSyncCommand(m_syncSource, m_syncPolarity, m_syncPosition, m_syncLevel, xyMode));
}

void MainFrame::SendSigGenCommand(int generator) {
    if (!m_serialPort || !m_serialPort->IsOpen()) {
        Log("Error: Serial port not open\n");
        return;
    }

    wxComboBox* wave = nullptr;
    wxTextCtrl* freq = nullptr;
    wxSlider* ampl = nullptr;
    if (generator == 0) {
        wave = m_sigGen1WaveCombo;
        freq = m_sigGen1FreqText;
        ampl = m_sigGen1AmplSlider;
    } else if (generator == 1) {
        wave = m_sigGen2WaveCombo;
        freq = m_sigGen2FreqText;
        ampl = m_sigGen2AmplSlider;
    }
    if (!wave || !freq || !ampl) {
        Log("Error: No setting field\n");
        return;
    }

    const int waveform = wave->GetSelection();
    if (waveform < 0 || waveform >= static_cast<int>(wave->GetCount())) {
        Log("Error: Invalid waveform\n");
        return;
    }

    // The field keeps what the user typed; only the command is clamped.
    std::optional<double> hz = ParseFrequency(freq->GetValue().utf8_string());
    // "Off" makes no frequency, so no field can stand in the way of turning a
    // generator off; the board still takes one in range with the waveform.
    if (!hz && waveform == kWaveformOff) hz = kOffFrequencyHz;
    if (!hz) {
        Log("Error: Invalid Freq\n");
        return;
    }

    const std::string command = FormatSigGenCommand(generator, waveform, *hz, ampl->GetValue());
    m_generatorSet[static_cast<std::size_t>(generator)] = command;
    SendGeneratorCommand(command);
}

void MainFrame::SendGeneratorCommand(const std::string& command) {
    // No tick may read or request while the board takes the new setting; what
    // it sends meanwhile (the rest of a frame, any chatter) is thrown away.
    m_timer.Stop();
    SendCommand(command);
    const std::size_t drained = SettleAfterGeneratorCommand(*m_serialPort);
    if (m_logTx && drained > 0) Log(wxString::Format("Drained %d bytes\n", int(drained)));

    m_timer.Start(kTimerPeriodMs, wxTIMER_CONTINUOUS);
    m_acquisition.Reset();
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
