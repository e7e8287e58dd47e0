#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "remote/ScpiErrorQueue.h"
#include "remote/ScpiParser.h"

namespace Varnel {

class RemoteTarget;

// The remote client's commands, run against a RemoteTarget on the window's
// thread. Lines are queued as they arrive and run in order; each line's
// answers are joined by ';' and end in one newline. A query for data (a
// measurement, the waveform) waits for the next frame the window shows (the
// later ones of the same line take that frame too, so that "MEAS:VPP?;
// FREQ?" describe one frame), and
// *WAI and *OPC? wait for a generator's pause to end, all without blocking:
// Run returns while a command waits, and the window calls it again on the
// next frame or tick. A wait ends after kWaitLimit with the frame there is
// and a -230 in the error queue.
class ScpiSession {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kWaitLimit = std::chrono::seconds(5);
    // Lines waiting to run; beyond it a line is refused with -363.
    static constexpr std::size_t kMaxPendingLines = 256;

    explicit ScpiSession(RemoteTarget& target);

    // A line without its newline.
    void AddLine(std::string line);
    // A line the server refused (too long: -223; a flood: -363), noted in the
    // error queue where it would have run.
    void AddRefusal(int code, std::string detail);
    // Runs what can run now and appends the finished lines' answers to `out`.
    void Run(Clock::time_point now, std::string& out);
    // True while a line has not run to its end (waiting, or more queued).
    bool Busy() const { return !m_lines.empty(); }
    // The client went away: its lines are dropped, the settings stay.
    void ForgetLines();

    // Both kept across clients, as an instrument keeps them.
    int WaveformChannel() const { return m_waveformChannel; }
    bool WaveformReal() const { return m_waveformReal; }

    // The headers of every command, as SYSTem:HELP? lists them.
    static std::string HelpText();

private:
    enum class Step { Done, Wait };
    struct Call;
    using Handler = Step (ScpiSession::*)(Call&);
    struct Entry {
        const char* pattern;  // "CHANnel#:SCALe": short form in capitals, '#' a suffix 1..2
        Handler set;          // nullptr: no such command form
        Handler query;
    };
    static const std::vector<Entry>& Table();

    struct Pending {
        std::string text;
        int refusal = 0;
        std::string refusalDetail;
        bool parsed = false;
        ScpiLine line;
        std::size_t next = 0;
        std::vector<std::string> answers;
        bool freshFrame = false;  // a data query of this line saw a new frame
    };

    Step Execute(const ScpiCommand& command);
    void Error(int code, const std::string& detail = std::string());
    void FinishLine(std::string& out);

    // Waiting for a frame newer than the one there was, or for the pause.
    enum class Fresh { Yes, Stale, Wait };
    Fresh WaitForFrame();
    bool WaitWhileSettling();
    void EndWait() { m_waiting = false; }

    // Shared checks of the handlers.
    bool NoParameters(Call& call);
    std::optional<std::string> OneParameter(Call& call);
    std::optional<double> NumberParameter(Call& call);
    bool NoteIfOffline();
    void Answer(Call& call, std::string text);
    Step NotSupported(Call& call);

    // IEEE 488.2 common commands.
    Step Idn(Call&);
    Step Rst(Call&);
    Step Cls(Call&);
    Step Opc(Call&);
    Step OpcQuery(Call&);
    Step Wai(Call&);
    Step EsrQuery(Call&);
    Step Ese(Call&);
    Step EseQuery(Call&);
    Step Sre(Call&);
    Step SreQuery(Call&);
    Step StbQuery(Call&);
    Step TstQuery(Call&);
    // System.
    Step ErrorQuery(Call&);
    Step ErrorCountQuery(Call&);
    Step HelpQuery(Call&);
    Step VersionQuery(Call&);
    // Acquisition control, wired once the window has it.
    Step RunCommand(Call&);
    Step StopCommand(Call&);
    Step SingleCommand(Call&);
    Step AutoscaleCommand(Call&);
    Step TriggerStatusQuery(Call&);
    // Channels, time base, trigger.
    Step ChannelScale(Call&);
    Step ChannelScaleQuery(Call&);
    Step ChannelProbe(Call&);
    Step ChannelProbeQuery(Call&);
    Step ChannelDisplay(Call&);
    Step ChannelDisplayQuery(Call&);
    Step TimebaseScale(Call&);
    Step TimebaseScaleQuery(Call&);
    Step TriggerSource(Call&);
    Step TriggerSourceQuery(Call&);
    Step TriggerSlope(Call&);
    Step TriggerSlopeQuery(Call&);
    Step TriggerLevel(Call&);
    Step TriggerLevelQuery(Call&);
    Step TriggerPosition(Call&);
    Step TriggerPositionQuery(Call&);
    // Generators.
    Step SourceFunction(Call&);
    Step SourceFunctionQuery(Call&);
    Step SourceFrequency(Call&);
    Step SourceFrequencyQuery(Call&);
    Step SourceVoltage(Call&);
    Step SourceVoltageQuery(Call&);
    Step SourceApply(Call&);
    // Measurements and the waveform.
    Step Measure(Call&);
    Step WaveformSource(Call&);
    Step WaveformSourceQuery(Call&);
    Step WaveformFormat(Call&);
    Step WaveformFormatQuery(Call&);
    Step WaveformData(Call&);
    Step WaveformXIncrement(Call&);
    Step WaveformPoints(Call&);

    RemoteTarget& m_target;
    ScpiErrorQueue m_errors;
    std::deque<Pending> m_lines;
    Clock::time_point m_now{};

    bool m_waiting = false;
    std::uint64_t m_waitMark = 0;
    Clock::time_point m_waitDeadline{};

    int m_esr = 0;  // standard event status register
    int m_ese = 0;
    int m_sre = 0;
    int m_waveformChannel = 0;
    bool m_waveformReal = false;
};

}  // namespace Varnel
