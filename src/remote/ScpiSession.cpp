/*
 * Runs queued command lines against the RemoteTarget and collects their answers and errors.
 * AddLine and AddRefusal queue the input; Run takes it in order, parses each line once, lets
 * Execute find the handler in one table, and writes the joined answers when the line is done. A
 * handler that has to wait for a frame or a generator returns Step::Wait. Run then stops with that
 * line still in front and the next Run calls the same handler from its start, so a handler must
 * change no setting before its wait is over.
 */
#include "remote/ScpiSession.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Version.h"
#include "analysis/Measurements.h"
#include "app/Branding.h"
#include "protocol/Commands.h"
#include "protocol/SelectorWords.h"
#include "remote/RemoteTarget.h"

namespace Varnel {

namespace {

// Index 0 is the X-Y setting, so the time steps run from 1 to kSweepCount - 1.
constexpr int kSweepCount = static_cast<int>(kSweepSecondsPerDivision.size());
// 4096 counts span the ten divisions of the plot's height.
constexpr double kCountsPerScreen = 4096.0;
constexpr double kDivisions = 10.0;
// With 4096 / 10 = 409.6 counts per division, 2000 counts reach about 4.88 divisions to either
// side of zero.
constexpr int kSyncLevelLimit = 2000;
constexpr int kSyncPositionMax = 4000;
// The slider counts hundredths of a volt, so 150 is 1.5 V.
constexpr int kAmplitudeSliderMax = 150;
// Probe selector: index 0 "10x", 1 "1x".
constexpr int kProbeTen = 0;
constexpr int kProbeOne = 1;

// Generator waveforms in the selector's order, as SCPI mnemonics.
constexpr const char* kFunctions[kWaveformCount] = {"OFF",     "SINusoid", "COSine", "SAWRise",
                                                    "SAWFall", "TRIangle", "SQUare", "SQ10",
                                                    "SQ90",    "DC",       "X",      "Y"};

// Event status bits, IEEE 488.2.
constexpr int kEsrOperationComplete = 1;
constexpr int kEsrQueryError = 4;
constexpr int kEsrDeviceError = 8;
constexpr int kEsrExecutionError = 16;
constexpr int kEsrCommandError = 32;
// These bits belong to the status byte that StbQuery puts together; the ones above belong to the
// event register m_esr. The two sets share values, so they must not be mixed.
constexpr int kStbErrorQueue = 4;
constexpr int kStbEventSummary = 32;
constexpr int kStbMaster = 64;

// Gives 0.0 for an index without a scale. A caller that divides by the result has to test for that
// first.
double VoltsPerDivision(int scaleIndex) {
    const std::optional<float> mv = ScaleMillivolts(scaleIndex);
    return mv ? *mv / 1000.0 : 0.0;
}

// Drops lower-case letters and '#', and keeps colons and digits: "CHANnel#:SCALe" becomes
// "CHAN:SCAL". Error texts use it, and Measure tells its quantities apart by it.
std::string ShortForm(const char* pattern) {
    std::string s;
    for (const char* p = pattern; *p; ++p)
        if (!(*p >= 'a' && *p <= 'z') && *p != '#') s += *p;
    return s;
}

std::string ChannelWord(int channel) {
    return "CHAN" + std::to_string(channel + 1);
}

// The step of `steps` nearest to `value` by ratio: the selectors' steps are
// roughly geometric, so 0.3 V is nearer 0.4 V than 0.2 V.
template <typename Steps>
int NearestStep(const Steps& steps, double value, int first) {
    // `first` is both the start of the search and the result when no step qualifies. A step at an
    // infinite or undefined distance is never chosen, because the comparison below fails for it.
    const int n = static_cast<int>(std::size(steps));
    int best = first;
    double bestDistance = 1e300;
    for (int i = first; i < n; ++i) {
        // For 0.3 the distances are |ln(0.3/0.2)| = 0.41 and |ln(0.3/0.4)| = 0.29, so 0.4 wins; by
        // plain difference the two would tie.
        const double d = std::fabs(std::log(value / steps[static_cast<std::size_t>(i)]));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

bool InRange(double value, double low, double high) {
    // The slack is relative to the larger limit, so a value that rounding pushed just past a limit
    // still passes: for 1 to 40000 it is 0.00004. An accepted value can therefore lie slightly
    // outside, and callers round or clamp it before use.
    const double slack = 1e-9 * std::max(std::fabs(low), std::fabs(high));
    return value >= low - slack && value <= high + slack;
}

// The float overload of to_chars writes the fewest digits that restore the float. Widened to
// double first, 0.1f would come out as 0.10000000149011612.
void AppendFloatText(std::string& out, float value) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// Shifting the bits out one byte at a time gives the same order on any host: 1.0f is 0x3F800000
// and goes out as 00 00 80 3F.
void AppendFloatLittleEndian(std::string& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace

// Lives for a single handler call. It refers to a command inside the pending line and must not be
// kept. After a wait Execute builds a new one, so nothing stored here carries over from one try to
// the next.
struct ScpiSession::Call {
    const ScpiCommand& command;
    const char* pattern;
    int index = 0;  // the suffix less one: channel or generator 0..1
    std::optional<std::string> answer;
};

ScpiSession::ScpiSession(RemoteTarget& target) : m_target(target) {}

const std::vector<ScpiSession::Entry>& ScpiSession::Table() {
    // The first handler is the setting form and the second the query form; a null one means that
    // form does not exist. Execute requires the same number of nodes, so SYSTem:ERRor does not
    // hide its longer relatives. The order here is also the order of the help text.
    static const std::vector<Entry> table = {
        {"*IDN", nullptr, &ScpiSession::Idn},
        {"*RST", &ScpiSession::Rst, nullptr},
        {"*CLS", &ScpiSession::Cls, nullptr},
        {"*OPC", &ScpiSession::Opc, &ScpiSession::OpcQuery},
        {"*WAI", &ScpiSession::Wai, nullptr},
        {"*ESR", nullptr, &ScpiSession::EsrQuery},
        {"*ESE", &ScpiSession::Ese, &ScpiSession::EseQuery},
        {"*SRE", &ScpiSession::Sre, &ScpiSession::SreQuery},
        {"*STB", nullptr, &ScpiSession::StbQuery},
        {"*TST", nullptr, &ScpiSession::TstQuery},
        {"SYSTem:ERRor", nullptr, &ScpiSession::ErrorQuery},
        {"SYSTem:ERRor:NEXT", nullptr, &ScpiSession::ErrorQuery},
        {"SYSTem:ERRor:COUNt", nullptr, &ScpiSession::ErrorCountQuery},
        {"SYSTem:HELP", nullptr, &ScpiSession::HelpQuery},
        {"SYSTem:VERSion", nullptr, &ScpiSession::VersionQuery},
        {"RUN", &ScpiSession::RunCommand, nullptr},
        {"STOP", &ScpiSession::StopCommand, nullptr},
        {"SINGle", &ScpiSession::SingleCommand, nullptr},
        {"AUToscale", &ScpiSession::AutoscaleCommand, nullptr},
        {"TRIGger:STATus", nullptr, &ScpiSession::TriggerStatusQuery},
        {"CHANnel#:SCALe", &ScpiSession::ChannelScale, &ScpiSession::ChannelScaleQuery},
        {"CHANnel#:PROBe", &ScpiSession::ChannelProbe, &ScpiSession::ChannelProbeQuery},
        {"CHANnel#:DISPlay", &ScpiSession::ChannelDisplay, &ScpiSession::ChannelDisplayQuery},
        {"TIMebase:SCALe", &ScpiSession::TimebaseScale, &ScpiSession::TimebaseScaleQuery},
        {"TRIGger:SOURce", &ScpiSession::TriggerSource, &ScpiSession::TriggerSourceQuery},
        {"TRIGger:SLOPe", &ScpiSession::TriggerSlope, &ScpiSession::TriggerSlopeQuery},
        {"TRIGger:LEVel", &ScpiSession::TriggerLevel, &ScpiSession::TriggerLevelQuery},
        {"TRIGger:POSition", &ScpiSession::TriggerPosition, &ScpiSession::TriggerPositionQuery},
        {"SOURce#:FUNCtion", &ScpiSession::SourceFunction, &ScpiSession::SourceFunctionQuery},
        {"SOURce#:FREQuency", &ScpiSession::SourceFrequency, &ScpiSession::SourceFrequencyQuery},
        {"SOURce#:VOLTage", &ScpiSession::SourceVoltage, &ScpiSession::SourceVoltageQuery},
        {"SOURce#:APPLy", &ScpiSession::SourceApply, nullptr},
        {"MEASure:VPP", nullptr, &ScpiSession::Measure},
        {"MEASure:VMAX", nullptr, &ScpiSession::Measure},
        {"MEASure:VMIN", nullptr, &ScpiSession::Measure},
        {"MEASure:VRMS", nullptr, &ScpiSession::Measure},
        {"MEASure:VAVerage", nullptr, &ScpiSession::Measure},
        {"MEASure:FREQuency", nullptr, &ScpiSession::Measure},
        {"MEASure:PERiod", nullptr, &ScpiSession::Measure},
        {"MEASure:DUTYcycle", nullptr, &ScpiSession::Measure},
        {"MEASure:RISe", nullptr, &ScpiSession::Measure},
        {"MEASure:FALL", nullptr, &ScpiSession::Measure},
        {"WAVeform:SOURce", &ScpiSession::WaveformSource, &ScpiSession::WaveformSourceQuery},
        {"WAVeform:FORMat", &ScpiSession::WaveformFormat, &ScpiSession::WaveformFormatQuery},
        {"WAVeform:DATA", nullptr, &ScpiSession::WaveformData},
        {"WAVeform:XINCrement", nullptr, &ScpiSession::WaveformXIncrement},
        {"WAVeform:POINts", nullptr, &ScpiSession::WaveformPoints},
    };
    return table;
}

// Each form that has a handler gets its own item, so one entry with both gives
// "CHANnel<n>:SCALe,CHANnel<n>:SCALe?".
std::string ScpiSession::HelpText() {
    std::string text;
    for (const Entry& e : Table()) {
        std::string name;
        for (const char* p = e.pattern; *p; ++p) {
            if (*p == '#')
                name += "<n>";
            else
                name += *p;
        }
        if (e.set) text += (text.empty() ? "" : ",") + name;
        if (e.query) text += (text.empty() ? "" : ",") + name + "?";
    }
    return text;
}

void ScpiSession::AddLine(std::string line) {
    // The error is queued at once, ahead of errors from the lines still waiting, which are
    // reported only when they run.
    if (m_lines.size() >= kMaxPendingLines) {
        Error(-363,
              "more than " + std::to_string(kMaxPendingLines) + " lines waiting, line dropped");
        return;
    }
    Pending p;
    p.text = std::move(line);
    m_lines.push_back(std::move(p));
}

void ScpiSession::AddRefusal(int code, std::string detail) {
    if (m_lines.size() >= kMaxPendingLines) return;
    Pending p;
    // The refusal takes a place among the lines, so its error appears in the order of the input.
    // The code must not be 0, since Run knows a refusal by a non-zero code.
    p.refusal = code;
    p.refusalDetail = std::move(detail);
    m_lines.push_back(std::move(p));
}

// A wait belongs to the line in front and has to end with it. Otherwise the next line's first wait
// would go on with the old deadline. Queued errors and the status registers stay.
void ScpiSession::ForgetLines() {
    m_lines.clear();
    m_waiting = false;
}

// The text becomes the standard message, a semicolon and the detail, as in "Data out of range;*ESE
// takes 0 to 255". The hundreds of the code select the event bit: -222 sets the execution error
// bit, 16, and -363 the device error bit, 8.
void ScpiSession::Error(int code, const std::string& detail) {
    std::string text = ScpiErrorMessage(code);
    if (!detail.empty()) text += ";" + detail;
    // The bit below is set even when the full queue keeps -350 in place of this code, so *ESR?
    // still tells which class of error occurred.
    m_errors.Push(code, std::move(text));
    if (code <= -100 && code > -200)
        m_esr |= kEsrCommandError;
    else if (code <= -200 && code > -300)
        m_esr |= kEsrExecutionError;
    else if (code <= -300 && code > -400)
        m_esr |= kEsrDeviceError;
    else if (code <= -400 && code > -500)
        m_esr |= kEsrQueryError;
}

void ScpiSession::Run(Clock::time_point now, std::string& out) {
    // One time serves the whole call, so deadlines set and tested in it are measured from the same
    // moment.
    m_now = now;
    while (!m_lines.empty()) {
        Pending& p = m_lines.front();
        if (p.refusal) {
            Error(p.refusal, p.refusalDetail);
            m_lines.pop_front();
            continue;
        }
        // The line is parsed on its first visit only. `next` counts into that result and has to
        // mean the same command when Run comes back after a wait.
        if (!p.parsed) {
            p.line = ParseScpiLine(p.text);
            p.parsed = true;
        }
        while (p.next < p.line.commands.size()) {
            // The line stays in front, with `next` on the waiting command and the earlier answers
            // kept in it. Later lines are held up too, which keeps answers in the order of the
            // queries.
            if (Execute(p.line.commands[p.next]) == Step::Wait) return;
            ++p.next;
        }
        // The syntax error comes after the commands before it have run, so their own errors are
        // queued first.
        if (p.line.error) {
            const std::string& d = p.line.errorDetail;
            const std::size_t semi = d.find(';');
            // The parser's detail already starts with the standard message, which Error adds
            // again. "Syntax error;empty command" is therefore cut to "empty command", and a
            // detail without a semicolon to nothing.
            Error(p.line.error, semi == std::string::npos ? std::string() : d.substr(semi + 1));
        }
        FinishLine(out);
    }
}

void ScpiSession::FinishLine(std::string& out) {
    Pending& p = m_lines.front();
    for (std::size_t i = 0; i < p.answers.size(); ++i) {
        if (i) out += ';';
        out += p.answers[i];
    }
    // The test is on the number of answers, not their length: a query with an empty answer still
    // sends a newline, while a line of settings sends nothing.
    if (!p.answers.empty()) out += '\n';
    // `p` refers to the element removed here and must not be used afterwards.
    m_lines.pop_front();
}

// Finds the entry whose pattern fits the whole header and calls its handler. Errors found on the
// way also return Step::Done, so the rest of the line still runs; only a handler can return
// Step::Wait.
ScpiSession::Step ScpiSession::Execute(const ScpiCommand& command) {
    for (const Entry& e : Table()) {
        // Split the pattern at ':' and match node by node.
        std::string_view pattern = e.pattern;
        std::size_t node = 0;
        std::optional<int> suffix;
        bool matches = true;
        while (matches) {
            const std::size_t colon = pattern.find(':');
            // For the last node `colon` is npos, and substr then takes all that is left.
            const std::string_view word = pattern.substr(0, colon);
            if (node >= command.path.size() || !MatchScpiNode(word, command.path[node])) {
                matches = false;
                break;
            }
            // A header without digits means the first one, so CHAN:SCAL acts on CHAN1.
            if (!word.empty() && word.back() == '#') suffix = command.path[node].suffix.value_or(1);
            ++node;
            if (colon == std::string_view::npos) break;
            pattern.remove_prefix(colon + 1);
        }
        // A pattern that fits only the start of the header does not count: SYST:ERR:COUN passes
        // both nodes of SYSTem:ERRor, but node is 2 and the path has 3, so the search goes on.
        if (!matches || node != command.path.size()) continue;
        const Handler handler = command.query ? e.query : e.set;
        if (!handler) {
            Error(-113, std::string(command.query ? "no query form of " : "only a query: ") +
                            ShortForm(e.pattern));
            return Step::Done;
        }
        // Checking here guarantees that Call::index is 0 or 1 in each handler, which uses it to
        // index the panel's arrays without a further test.
        if (suffix && (*suffix < 1 || *suffix > 2)) {
            Error(-114, "suffix " + std::to_string(*suffix) + " of " + ShortForm(e.pattern) +
                            " is not 1 or 2");
            return Step::Done;
        }
        Call call{command, e.pattern, suffix ? *suffix - 1 : 0, std::nullopt};
        const Step step = (this->*handler)(call);
        // An answer counts only once the handler is done. The front line is the one Run is working
        // on, as Run removes it only after its last command.
        if (step == Step::Done && call.answer) m_lines.front().answers.push_back(*call.answer);
        return step;
    }
    // The header is spelled out with the path it inherited, so after "CHAN1:SCAL 2;FOO" the error
    // names CHAN1:FOO.
    std::string header;
    for (const ScpiNode& n : command.path) {
        if (!header.empty()) header += ':';
        header += n.mnemonic;
        if (n.suffix) header += std::to_string(*n.suffix);
    }
    Error(-113, header + (command.query ? "?" : ""));
    return Step::Done;
}

// --- shared checks ---------------------------------------------------------

void ScpiSession::Answer(Call& call, std::string text) {
    call.answer = std::move(text);
}

// On false the error is already queued, and the handler only has to return Step::Done.
bool ScpiSession::NoParameters(Call& call) {
    if (call.command.params.empty()) return true;
    Error(-108, ShortForm(call.pattern) + " takes no parameter");
    return false;
}

// An empty result means the error is already queued: -109 for no value, -108 for more than one.
// Callers must not add another.
std::optional<std::string> ScpiSession::OneParameter(Call& call) {
    const auto& params = call.command.params;
    if (params.empty()) {
        Error(-109, ShortForm(call.pattern) + " needs a value");
        return std::nullopt;
    }
    if (params.size() > 1) {
        Error(-108, ShortForm(call.pattern) + " takes one value");
        return std::nullopt;
    }
    return params[0];
}

std::optional<double> ScpiSession::NumberParameter(Call& call) {
    const std::optional<std::string> p = OneParameter(call);
    if (!p) return std::nullopt;
    const std::optional<double> v = ScpiNumber(*p);
    // At most 40 characters of the parameter are quoted, which keeps a very long one out of the
    // error queue.
    if (!v) Error(-104, ShortForm(call.pattern) + " needs a number, not " + p->substr(0, 40));
    return v;
}

// A setting made while no board is connected changes the panel, as the
// control would, and says that the board did not hear of it.
bool ScpiSession::NoteIfOffline() {
    // Handlers call this after passing the setting on, so the error reports a change already made
    // and does not prevent it.
    if (m_target.PortOpen()) return false;
    Error(-221, "no board connected, only the panel changed");
    return true;
}

ScpiSession::Step ScpiSession::NotSupported(Call& call) {
    Error(-113, ShortForm(call.pattern) + (call.command.query ? "?" : "") +
                    " is not available in this version");
    return Step::Done;
}

// Decides whether a query may use the frame on screen. Yes means use it, Wait means return
// Step::Wait and ask again at the next Run, and Stale means that no newer frame is to be had: the
// caller uses what there is and queues an error.
ScpiSession::Fresh ScpiSession::WaitForFrame() {
    // One new frame serves the whole line, so in "MEAS:VPP?;FREQ?" the second query does not wait
    // again.
    if (m_lines.front().freshFrame) return Fresh::Yes;
    if (!m_waiting) {
        // With the port open but Hold set no new frame is due, and the one on screen counts as
        // good. With the port closed it counts as stale.
        if (!m_target.Acquiring()) return m_target.PortOpen() ? Fresh::Yes : Fresh::Stale;
        m_waiting = true;
        // Only a frame shown after this moment ends the wait: with a mark of 41 the count must
        // reach 42. A frame that was on screen before the query could still show the old settings.
        m_waitMark = m_target.FramesShown();
        m_waitDeadline = m_now + kWaitLimit;
        return Fresh::Wait;
    }
    // Tested before Hold and the deadline, so a frame that arrived just before either still counts
    // as new.
    if (m_target.FramesShown() > m_waitMark) {
        EndWait();
        m_lines.front().freshFrame = true;
        return Fresh::Yes;
    }
    // Hold ticked or the port lost while waiting: the frame there is.
    if (!m_target.Acquiring()) {
        EndWait();
        return m_target.PortOpen() ? Fresh::Yes : Fresh::Stale;
    }
    if (m_now >= m_waitDeadline) {
        EndWait();
        return Fresh::Stale;
    }
    return Fresh::Wait;
}

// True once no generator pause is in progress (or the limit has passed).
bool ScpiSession::WaitWhileSettling() {
    if (!m_target.Settling()) {
        EndWait();
        return true;
    }
    // The deadline is set on the first call of a wait only; setting it again on each call would
    // put it off for ever. The wait fields are shared with WaitForFrame, which works because only
    // the command in front can be waiting.
    if (!m_waiting) {
        m_waiting = true;
        m_waitDeadline = m_now + kWaitLimit;
        return false;
    }
    if (m_now >= m_waitDeadline) {
        EndWait();
        return true;
    }
    return false;
}

// --- common commands -------------------------------------------------------

ScpiSession::Step ScpiSession::Idn(Call& call) {
    // IEEE 488.2 asks for four fields: maker, model, serial number and version. The 0 says that
    // there is no serial number to give.
    if (NoParameters(call))
        Answer(call,
               std::string(Branding::kMaker) + "," + Branding::kProduct + ",0," + VARNEL_VERSION);
    return Step::Done;
}

ScpiSession::Step ScpiSession::Rst(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // Defaults resets the panel; the waveform source and format live in this session and are reset
    // here, to CHAN1 and ASCii. The enable masks, the event register and the error queue stay as
    // they are.
    m_target.Defaults();
    m_waveformChannel = 0;
    m_waveformReal = false;
    return Step::Done;
}

ScpiSession::Step ScpiSession::Cls(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // Clears what has been reported, not what has been set up: the *ESE and *SRE masks are kept,
    // and so are the lines still waiting.
    m_errors.Clear();
    m_esr = 0;
    return Step::Done;
}

ScpiSession::Step ScpiSession::Opc(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // The bit may be set only after the generator's pause, or a script polling *ESR? would go on
    // too early. Until then each Run enters here again.
    if (!WaitWhileSettling()) return Step::Wait;
    m_esr |= kEsrOperationComplete;
    return Step::Done;
}

ScpiSession::Step ScpiSession::OpcQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    if (!WaitWhileSettling()) return Step::Wait;
    Answer(call, "1");
    return Step::Done;
}

ScpiSession::Step ScpiSession::Wai(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // Holding this command back also holds back the rest of its line and the lines behind it,
    // which is the whole effect of *WAI.
    return WaitWhileSettling() ? Step::Done : Step::Wait;
}

ScpiSession::Step ScpiSession::EsrQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // The register has to be turned into text before it is cleared, as reading it resets it: a
    // second *ESR? answers 0 unless something new has happened.
    Answer(call, std::to_string(m_esr));
    m_esr = 0;
    return Step::Done;
}

ScpiSession::Step ScpiSession::Ese(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    if (!InRange(*v, 0, 255)) {
        Error(-222, "*ESE takes 0 to 255");
        return Step::Done;
    }
    // A fraction is rounded, so 3.6 is stored as 4. The range check before it keeps the result
    // within 0 to 255.
    m_ese = static_cast<int>(std::lround(*v));
    return Step::Done;
}

ScpiSession::Step ScpiSession::EseQuery(Call& call) {
    if (NoParameters(call)) Answer(call, std::to_string(m_ese));
    return Step::Done;
}

ScpiSession::Step ScpiSession::Sre(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    if (!InRange(*v, 0, 255)) {
        Error(-222, "*SRE takes 0 to 255");
        return Step::Done;
    }
    // The master summary bit cannot be enabled for itself, so *SRE 255 is stored, and read back,
    // as 191.
    m_sre = static_cast<int>(std::lround(*v)) & ~kStbMaster;
    return Step::Done;
}

ScpiSession::Step ScpiSession::SreQuery(Call& call) {
    if (NoParameters(call)) Answer(call, std::to_string(m_sre));
    return Step::Done;
}

ScpiSession::Step ScpiSession::StbQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // The byte is worked out anew for each query from the error queue and the registers. Reading
    // it clears nothing; a bit goes away when its cause does.
    int stb = 0;
    if (!m_errors.Empty()) stb |= kStbErrorQueue;
    if (m_esr & m_ese) stb |= kStbEventSummary;
    // Has to come last, as it sums up the bits set above: with one error queued and *SRE 4 the
    // answer is 4 + 64 = 68.
    if (stb & m_sre) stb |= kStbMaster;
    Answer(call, std::to_string(stb));
    return Step::Done;
}

ScpiSession::Step ScpiSession::TstQuery(Call& call) {
    // No self-test to run: the board has none the program can reach.
    if (NoParameters(call)) Answer(call, "0");
    return Step::Done;
}

// --- system ----------------------------------------------------------------

ScpiSession::Step ScpiSession::ErrorQuery(Call& call) {
    // Each query takes one error out, so a script reads until the answer starts with 0.
    if (NoParameters(call)) Answer(call, m_errors.Pop());
    return Step::Done;
}

ScpiSession::Step ScpiSession::ErrorCountQuery(Call& call) {
    if (NoParameters(call)) Answer(call, std::to_string(m_errors.Size()));
    return Step::Done;
}

ScpiSession::Step ScpiSession::HelpQuery(Call& call) {
    if (NoParameters(call)) Answer(call, HelpText());
    return Step::Done;
}

ScpiSession::Step ScpiSession::VersionQuery(Call& call) {
    // The year and revision of the SCPI standard. It is fixed text because ScpiFormat would
    // shorten the number to "1999".
    if (NoParameters(call)) Answer(call, "1999.0");
    return Step::Done;
}

// --- acquisition control ---------------------------------------------------

ScpiSession::Step ScpiSession::RunCommand(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    return m_target.Run() ? Step::Done : NotSupported(call);
}

ScpiSession::Step ScpiSession::StopCommand(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    return m_target.Stop() ? Step::Done : NotSupported(call);
}

// A single shot and Autoset need frames: without a board they change
// nothing, and the script is told so.
ScpiSession::Step ScpiSession::SingleCommand(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // Tested before the call, so without a board the target is not touched at all.
    if (!m_target.PortOpen()) {
        Error(-221, "no board connected, nothing armed");
        return Step::Done;
    }
    return m_target.Single() ? Step::Done : NotSupported(call);
}

ScpiSession::Step ScpiSession::AutoscaleCommand(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    if (!m_target.PortOpen()) {
        Error(-221, "no board connected, the panel left as it was");
        return Step::Done;
    }
    return m_target.Autoscale() ? Step::Done : NotSupported(call);
}

ScpiSession::Step ScpiSession::TriggerStatusQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const std::optional<std::string> status = m_target.TriggerStatus();
    if (!status) return NotSupported(call);
    Answer(call, *status);
    return Step::Done;
}

// --- channels, time base, trigger -----------------------------------------

ScpiSession::Step ScpiSession::ChannelScale(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    // The table is converted to volts first, and the limits come from its smallest and largest
    // step, so the check does not depend on the order of the steps.
    double steps[ScaleTable.size()];
    for (std::size_t i = 0; i < ScaleTable.size(); ++i) steps[i] = VoltsPerDivision(int(i));
    const double low = *std::min_element(steps, steps + ScaleTable.size());
    const double high = *std::max_element(steps, steps + ScaleTable.size());
    if (!InRange(*v, low, high)) {
        Error(-222, ChannelWord(call.index) + ":SCAL takes " + ScpiFormat(low) + " to " +
                        ScpiFormat(high) + " V/div");
        return Step::Done;
    }
    // A value between two steps goes to the nearest without an error, so CHAN1:SCAL? may answer
    // another number than the one sent.
    m_target.SetScale(call.index, NearestStep(steps, *v, 0));
    NoteIfOffline();
    return Step::Done;
}

ScpiSession::Step ScpiSession::ChannelScaleQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const int index = m_target.Panel().scale[call.index];
    // Asks for the scale itself, since VoltsPerDivision would give 0 for a selector without one
    // and the script could take that for a real value.
    Answer(call, ScpiFormat(ScaleMillivolts(index) ? VoltsPerDivision(index) : kScpiNotANumber));
    return Step::Done;
}

ScpiSession::Step ScpiSession::ChannelProbe(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    // Exact comparison works because 1 and 10 have exact doubles, so "10", "10.0" and "1e1" are
    // all accepted.
    if (*v == 1.0)
        m_target.SetProbe(call.index, kProbeOne);
    else if (*v == 10.0)
        m_target.SetProbe(call.index, kProbeTen);
    else
        Error(-222, ChannelWord(call.index) + ":PROB takes 1 or 10");
    return Step::Done;
}

ScpiSession::Step ScpiSession::ChannelProbeQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const int probe = m_target.Panel().probe[call.index];
    Answer(call, probe == kProbeOne   ? "1"
                 : probe == kProbeTen ? "10"
                                      : ScpiFormat(kScpiNotANumber));
    return Step::Done;
}

ScpiSession::Step ScpiSession::ChannelDisplay(Call& call) {
    const std::optional<std::string> p = OneParameter(call);
    if (!p) return Step::Done;
    const std::optional<bool> on = ScpiBoolean(*p);
    if (!on) {
        Error(-224, ChannelWord(call.index) + ":DISP takes ON or OFF");
        return Step::Done;
    }
    m_target.SetDisplay(call.index, *on);
    return Step::Done;
}

ScpiSession::Step ScpiSession::ChannelDisplayQuery(Call& call) {
    if (NoParameters(call)) Answer(call, m_target.Panel().scope[call.index] ? "1" : "0");
    return Step::Done;
}

ScpiSession::Step ScpiSession::TimebaseScale(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    // The lower limit is entry 1, which keeps the X-Y setting at index 0 out of the range.
    if (!InRange(*v, kSweepSecondsPerDivision[1], kSweepSecondsPerDivision[kSweepCount - 1])) {
        Error(-222, "TIM:SCAL takes 6.25e-05 to 0.016 s/div");
        return Step::Done;
    }
    // The search also starts at 1, so a time per division can never select X-Y.
    m_target.SetSweep(NearestStep(kSweepSecondsPerDivision, *v, 1));
    NoteIfOffline();
    return Step::Done;
}

ScpiSession::Step ScpiSession::TimebaseScaleQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const int sweep = m_target.Panel().sweep;
    if (sweep < 1 || sweep >= kSweepCount) {
        Error(-221, sweep == 0 ? "the sweep is X-Y" : "no sweep selected");
        // An answer goes out along with the error, so a script that reads after its query is not
        // left waiting.
        Answer(call, ScpiFormat(kScpiNotANumber));
    } else {
        Answer(call, ScpiFormat(kSweepSecondsPerDivision[sweep]));
    }
    return Step::Done;
}

ScpiSession::Step ScpiSession::TriggerSource(Call& call) {
    const std::optional<std::string> p = OneParameter(call);
    if (!p) return Step::Done;
    std::optional<int> suffix;
    // A plain CHAN means CHAN1. The parser accepts larger suffixes, so CHAN0 and CHAN3 have to be
    // refused here.
    if (!ScpiWord("CHANnel#", *p, &suffix) || suffix.value_or(1) < 1 || suffix.value_or(1) > 2) {
        Error(-224, "TRIG:SOUR takes CHAN1 or CHAN2");
        return Step::Done;
    }
    m_target.SetSyncSource(suffix.value_or(1) - 1);
    NoteIfOffline();
    return Step::Done;
}

ScpiSession::Step ScpiSession::TriggerSourceQuery(Call& call) {
    if (NoParameters(call)) Answer(call, ChannelWord(m_target.Panel().syncSource == 1 ? 1 : 0));
    return Step::Done;
}

ScpiSession::Step ScpiSession::TriggerSlope(Call& call) {
    const std::optional<std::string> p = OneParameter(call);
    if (!p) return Step::Done;
    // -1 marks that neither word has matched; the selector's own values are 0 for rising and 1 for
    // falling.
    int polarity = -1;
    if (ScpiWord("POSitive", *p)) polarity = 0;
    if (ScpiWord("NEGative", *p)) polarity = 1;
    if (polarity < 0) {
        Error(-224, "TRIG:SLOP takes POS or NEG");
        return Step::Done;
    }
    m_target.SetSyncPolarity(polarity);
    NoteIfOffline();
    return Step::Done;
}

ScpiSession::Step ScpiSession::TriggerSlopeQuery(Call& call) {
    if (NoParameters(call)) Answer(call, m_target.Panel().syncPolarity == 1 ? "NEG" : "POS");
    return Step::Done;
}

// The level slider counts the source channel's samples; a volt is as many
// counts as the channel's scale makes it.
ScpiSession::Step ScpiSession::TriggerLevel(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    // One copy of the panel supplies both the source and its scale, so the two belong together.
    const PanelState panel = m_target.Panel();
    const double vdiv = VoltsPerDivision(panel.scale[panel.syncSource == 1 ? 1 : 0]);
    if (vdiv <= 0.0) {
        Error(-221, "the trigger channel has no scale selected");
        return Step::Done;
    }
    // At 0.5 V/div the height of 4096 counts is 5 V, so 1 V is 819.2 counts and the slider goes to
    // 819.
    const double counts = *v * kCountsPerScreen / (kDivisions * vdiv);
    if (!InRange(counts, -kSyncLevelLimit, kSyncLevelLimit)) {
        // The same formula turned round: at 0.5 V/div the limit of 2000 counts is 2.44140625 V.
        const double limit = kSyncLevelLimit * kDivisions * vdiv / kCountsPerScreen;
        Error(-222, "TRIG:LEV takes -" + ScpiFormat(limit) + " to " + ScpiFormat(limit) +
                        " V at this scale");
        return Step::Done;
    }
    m_target.SetSyncLevel(static_cast<int>(std::lround(counts)));
    NoteIfOffline();
    return Step::Done;
}

ScpiSession::Step ScpiSession::TriggerLevelQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const PanelState panel = m_target.Panel();
    const double vdiv = VoltsPerDivision(panel.scale[panel.syncSource == 1 ? 1 : 0]);
    // Uses the scale selected now. The slider holds whole counts, so at 0.5 V/div a level set as 1
    // V sits at 819 and reads back as 0.999755859375.
    Answer(call, ScpiFormat(vdiv > 0.0 ? panel.syncLevel * kDivisions * vdiv / kCountsPerScreen
                                       : kScpiNotANumber));
    return Step::Done;
}

ScpiSession::Step ScpiSession::TriggerPosition(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    if (!InRange(*v, 0, kSyncPositionMax)) {
        Error(-222, "TRIG:POS takes 0 to 4000");
        return Step::Done;
    }
    // The value is the slider position itself; no conversion to time takes place, and a fraction
    // is rounded.
    m_target.SetSyncPosition(static_cast<int>(std::lround(*v)));
    NoteIfOffline();
    return Step::Done;
}

ScpiSession::Step ScpiSession::TriggerPositionQuery(Call& call) {
    if (NoParameters(call)) Answer(call, std::to_string(m_target.Panel().syncPosition));
    return Step::Done;
}

// --- generators ------------------------------------------------------------

ScpiSession::Step ScpiSession::SourceFunction(Call& call) {
    const std::optional<std::string> p = OneParameter(call);
    if (!p) return Step::Done;
    for (int i = 0; i < kWaveformCount; ++i) {
        // The position in kFunctions is the selector index. Only whole forms match, so "SQ"
        // selects none of SQUare, SQ10 and SQ90.
        if (ScpiWord(kFunctions[i], *p)) {
            m_target.SetGeneratorWave(call.index, i);
            return Step::Done;
        }
    }
    Error(-224, "SOUR" + std::to_string(call.index + 1) +
                    ":FUNC takes OFF, SIN, COS, SAWR, SAWF, TRI, SQU, SQ10, SQ90, DC, X or Y");
    return Step::Done;
}

ScpiSession::Step ScpiSession::SourceFunctionQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const int wave = m_target.Panel().genWave[call.index];
    // A selector index outside the table answers OFF and is never used to read it.
    Answer(call, wave >= 0 && wave < kWaveformCount ? ShortForm(kFunctions[wave]) : "OFF");
    return Step::Done;
}

ScpiSession::Step ScpiSession::SourceFrequency(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    if (!InRange(*v, 1.0, 40000.0)) {
        Error(-222, "SOUR" + std::to_string(call.index + 1) + ":FREQ takes 1 to 40000 Hz");
        return Step::Done;
    }
    // The range check lets 40000.00003 through, and the clamp brings it back to 40000. The field
    // takes text, and ScpiFormat writes a decimal point whatever the locale.
    m_target.SetGeneratorFrequency(call.index, ScpiFormat(std::clamp(*v, 1.0, 40000.0)));
    return Step::Done;
}

ScpiSession::Step ScpiSession::SourceFrequencyQuery(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // The field holds free text, so it may not be a number. The script then gets both an error and
    // the 9.91E+37 answer.
    const std::optional<double> hz = ParseFrequency(m_target.Panel().genFreq[call.index]);
    if (!hz) Error(-221, "the frequency field does not hold a number");
    Answer(call, ScpiFormat(hz ? *hz : kScpiNotANumber));
    return Step::Done;
}

ScpiSession::Step ScpiSession::SourceVoltage(Call& call) {
    const std::optional<double> v = NumberParameter(call);
    if (!v) return Step::Done;
    if (!InRange(*v, 0.0, kAmplitudeSliderMax / 100.0)) {
        Error(-222, "SOUR" + std::to_string(call.index + 1) + ":VOLT takes 0 to 1.5 V");
        return Step::Done;
    }
    // Rounding matters here: 0.29 * 100 is 28.999999999999996 in doubles, and a plain cast would
    // set the slider to 28 instead of 29.
    m_target.SetGeneratorAmplitude(
        call.index, std::clamp(static_cast<int>(std::lround(*v * 100.0)), 0, kAmplitudeSliderMax));
    return Step::Done;
}

ScpiSession::Step ScpiSession::SourceVoltageQuery(Call& call) {
    if (NoParameters(call)) Answer(call, ScpiFormat(m_target.Panel().genAmpl[call.index] / 100.0));
    return Step::Done;
}

ScpiSession::Step ScpiSession::SourceApply(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    // The function, frequency and voltage commands fill in the panel's fields only, so this is
    // where a missing board or a refused setting shows up. An empty reason means the command went
    // out.
    const std::string reason = m_target.ApplyGenerator(call.index);
    if (!reason.empty()) Error(-221, reason);
    return Step::Done;
}

// --- measurements and the waveform -----------------------------------------

ScpiSession::Step ScpiSession::Measure(Call& call) {
    const auto& params = call.command.params;
    // Without a parameter the first channel is measured.
    int channel = 0;
    if (params.size() > 1) {
        Error(-108, "MEAS takes one channel");
        return Step::Done;
    }
    if (params.size() == 1) {
        std::optional<int> suffix;
        if (!ScpiWord("CHANnel#", params[0], &suffix) || suffix.value_or(1) < 1 ||
            suffix.value_or(1) > 2) {
            Error(-224, "MEAS takes CHAN1 or CHAN2");
            return Step::Done;
        }
        channel = suffix.value_or(1) - 1;
    }
    // The parameters are checked before the wait, so a wrong channel is reported at once. After a
    // wait the handler starts from its top, and reading them again gives the same channel.
    const Fresh fresh = WaitForFrame();
    if (fresh == Fresh::Wait) return Step::Wait;

    // One handler serves all the MEASure entries and learns the quantity from the pattern:
    // "MEASure:VAVerage" gives "VAV". A new entry needs a colon in its pattern and a branch in the
    // chain below, or it ends in the error about a missing period.
    const std::string what = ShortForm(std::strchr(call.pattern, ':') + 1);
    const DecodedFrame* frame = m_target.FrameOnScreen();
    // Queues the reason and still answers 9.91E+37, so each measurement query that gets past its
    // parameters has one answer and replies stay in step with queries.
    const auto notMeasured = [&](int code, const std::string& why) {
        Error(code, "MEAS:" + what + "? " + ChannelWord(channel) + ": " + why);
        Answer(call, ScpiFormat(kScpiNotANumber));
        return Step::Done;
    };
    if (!frame)
        return notMeasured(-230, m_target.PortOpen() ? "no frame came" : "no board connected");
    const std::vector<std::int16_t>& samples = channel == 0 ? frame->channel1 : frame->channel2;
    // The sample interval and the volts per count come from the frame's own header, not from the
    // panel, whose settings may have changed since the frame was taken.
    const ChannelMeasurements m =
        MeasureChannel(samples.data(), samples.size(), SampleSeconds(frame->header),
                       VoltsPerCount(frame->header, channel));
    // Only a note: the old frame is still measured and its value answered, and the script finds
    // the -230 in the error queue.
    if (fresh == Fresh::Stale) {
        Error(-230, "MEAS:" + what + "? " + ChannelWord(channel) + ": " +
                        (m_target.PortOpen() ? "no new frame within 5 s, the last one measured"
                                             : "no board connected, the last frame measured"));
    }
    if (!m.haveSamples) return notMeasured(-230, "the frame has no samples");

    const bool amplitude =
        what == "VPP" || what == "VMAX" || what == "VMIN" || what == "VRMS" || what == "VAV";
    // In a clipped frame the real peaks lie beyond the samples, so levels worked out from them
    // would be wrong. The time measurements are let through.
    if (amplitude && m.clipped) return notMeasured(-221, "clipped, choose a larger scale");
    std::optional<double> value;
    if (what == "VPP")
        value = m.PeakToPeakVolts();
    else if (what == "VMAX")
        value = m.MaxVolts();
    else if (what == "VMIN")
        value = m.MinVolts();
    else if (what == "VRMS")
        value = m.RmsVolts();
    else if (what == "VAV")
        value = m.MeanVolts();
    else if (what == "FREQ")
        value = m.frequencyHz;
    else if (what == "PER")
        value = m.periodSeconds;
    else if (what == "DUTY")
        value = m.dutyPercent;
    else if (what == "RIS")
        value = m.riseSeconds;
    else if (what == "FALL")
        value = m.fallSeconds;
    if (!value) return notMeasured(-221, "no whole period in the frame, choose another time base");
    Answer(call, ScpiFormat(*value));
    return Step::Done;
}

ScpiSession::Step ScpiSession::WaveformSource(Call& call) {
    const std::optional<std::string> p = OneParameter(call);
    if (!p) return Step::Done;
    std::optional<int> suffix;
    if (!ScpiWord("CHANnel#", *p, &suffix) || suffix.value_or(1) < 1 || suffix.value_or(1) > 2) {
        Error(-224, "WAV:SOUR takes CHAN1 or CHAN2");
        return Step::Done;
    }
    // Kept in the session and not on the panel: it selects what WAV:DATA? sends and does not touch
    // the display.
    m_waveformChannel = suffix.value_or(1) - 1;
    return Step::Done;
}

ScpiSession::Step ScpiSession::WaveformSourceQuery(Call& call) {
    if (NoParameters(call)) Answer(call, ChannelWord(m_waveformChannel));
    return Step::Done;
}

ScpiSession::Step ScpiSession::WaveformFormat(Call& call) {
    const std::optional<std::string> p = OneParameter(call);
    if (!p) return Step::Done;
    if (ScpiWord("ASCii", *p))
        m_waveformReal = false;
    else if (ScpiWord("REAL", *p))
        m_waveformReal = true;
    else
        Error(-224, "WAV:FORM takes ASC or REAL");
    return Step::Done;
}

ScpiSession::Step ScpiSession::WaveformFormatQuery(Call& call) {
    if (NoParameters(call)) Answer(call, m_waveformReal ? "REAL" : "ASC");
    return Step::Done;
}

// REAL: a definite-length block of float32 volts, little-endian; ASCii: the
// same values as text, comma-separated, each reading back as the same float.
ScpiSession::Step ScpiSession::WaveformData(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const Fresh fresh = WaitForFrame();
    if (fresh == Fresh::Wait) return Step::Wait;
    const DecodedFrame* frame = m_target.FrameOnScreen();
    // A missing frame needs its own test, as WaitForFrame also says Yes with the port open and
    // Hold set, even before the first frame. A stale frame is still sent, together with the error.
    if (fresh == Fresh::Stale || !frame) {
        Error(-230, !frame                ? "no frame to send"
                    : m_target.PortOpen() ? "no new frame within 5 s, the last one sent"
                                          : "no board connected, the last frame sent");
    }
    std::string body;
    if (frame) {
        const std::vector<std::int16_t>& samples =
            m_waveformChannel == 0 ? frame->channel1 : frame->channel2;
        const double vpc = VoltsPerCount(frame->header, m_waveformChannel);
        // Four bytes per sample is exact for REAL; for text, ten is an estimate of the digits and
        // the comma, and the string grows if it falls short.
        body.reserve(samples.size() * (m_waveformReal ? 4 : 10));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Rounding to float happens before the formats part, so both carry the same values.
            const float volts = static_cast<float>(samples[i] * vpc);
            if (m_waveformReal) {
                AppendFloatLittleEndian(body, volts);
            } else {
                if (i) body += ',';
                AppendFloatText(body, volts);
            }
        }
    }
    // Without a frame the text answer is empty, and the client receives just the newline.
    if (!m_waveformReal) {
        Answer(call, std::move(body));
        return Step::Done;
    }
    const std::string length = std::to_string(body.size());
    // The block starts with '#', the number of length digits, then the length: 1000 samples make
    // 4000 bytes and the header "#44000", and no frame gives "#10". The bytes may include newlines
    // and semicolons, so a client has to read by the length.
    Answer(call, "#" + std::to_string(length.size()) + length + body);
    return Step::Done;
}

ScpiSession::Step ScpiSession::WaveformXIncrement(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const DecodedFrame* frame = m_target.FrameOnScreen();
    // Microseconds over a million reads "1e-05", where times 1e-6 would not.
    const double seconds = frame ? frame->header.SampleInterval() / 1e6 : 0.0;
    // This query does not wait; it describes the frame on screen. An interval of 0 counts as no
    // value, which covers both a missing frame and a header without one.
    if (seconds <= 0.0) Error(-230, frame ? "the frame gives no sample interval" : "no frame yet");
    Answer(call, ScpiFormat(seconds > 0.0 ? seconds : kScpiNotANumber));
    return Step::Done;
}

ScpiSession::Step ScpiSession::WaveformPoints(Call& call) {
    if (!NoParameters(call)) return Step::Done;
    const DecodedFrame* frame = m_target.FrameOnScreen();
    if (!frame) Error(-230, "no frame yet");
    // Without a frame the answer is 0 and not 9.91E+37, because zero is a proper count; the error
    // tells it apart from an empty frame.
    Answer(call, std::to_string(frame ? frame->channel1.size() : 0));
    return Step::Done;
}

}  // namespace Varnel
