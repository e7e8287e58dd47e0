// varnel-cli: the board from the command line, on the same core as the app.
// Data goes to standard output or a file, messages and progress to standard
// error, and every failure ends with its own non-zero exit status.

#include <signal.h>

#include <CLI/CLI.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Autoset.h"
#include "Capture.h"
#include "Measure.h"
#include "SelectorOptions.h"
#include "app/Branding.h"
#include "capture/CaptureFile.h"
#include "capture/SampleCsv.h"
#include "protocol/BoardSetup.h"
#include "protocol/Commands.h"
#include "response/CycleCommands.h"
#include "response/ResponseCsv.h"
#include "response/ResponseSummary.h"
#include "response/SweepRunner.h"
#include "serial/BoardPort.h"
#include "serial/PortNames.h"
#include "serial/SerialPort.h"
#include "settings/AtomicFile.h"
#include "settings/PanelState.h"

namespace {

using namespace Varnel;
using Clock = std::chrono::steady_clock;

// Exit statuses, also listed in --help. A reader that closes standard output
// early (`capture | head`) is not a failure: the status is 0.
enum Exit {
    // Has to stay 0: callers test a returned status as a truth value, as in `if (const int status
    // = OpenBoardPort(...)) return status;`, so zero means carry on.
    kOk = 0,
    kUsage = 2,         // bad arguments
    kNoSuchPort = 3,    // the name maps to no device
    kPortBusy = 4,      // the device exists but cannot be opened or configured
    kNoAnswer = 5,      // silence, or something on the line that is not a board
    kOutputFailed = 6,  // the output could not be written
    // The shell convention of 128 plus the signal number, and SIGINT is 2. SIGTERM sets the same
    // flag, so it ends with 130 as well.
    kInterrupted = 130,
};

// Repeats the numbers of the enum above by hand, so a change to one needs the same change here. It
// goes into the program's description and into the footers of the subcommands that talk to the
// board.
constexpr const char* kExitHelp =
    "Exit status: 0 done, 2 bad arguments, 3 no such port, 4 port busy or unusable,\n"
    "5 no answer from the board, 6 output not written, 130 stopped by Ctrl+C\n"
    "(what was captured until then is written).";

// The one piece of state the signal handler shares with the rest. The frame source, Autoset and
// the measuring run are handed it so that they can end early. Nothing here sets it back to false,
// so a stop asked for in one stage still holds in the next.
std::atomic<bool> g_stop{false};
// A lock inside a signal handler could deadlock if the interrupted code already held it, so a
// platform without a lock-free flag must not compile.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Only stores the flag. Printing, closing the port and finishing the file are not allowed in a
// signal handler, so they are left to the normal code once it sees the stop.
void OnSignal(int) {
    g_stop = true;
}

// Hands the status back so that a caller can report and leave in one statement, `return
// Fail(...)`. The message goes to standard error, which keeps it out of CSV on standard output.
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "varnel-cli: %s\n", message.c_str());
    return status;
}

std::string ProgramText() {
    return std::string("varnel-cli, ") + Branding::kProduct + " " + Branding::kVersion;
}

// The ports folder the app would use, so that a link made for the app works here.
void UseTheAppsPortsFolder() {
    // The folder is set on the SerialPort class, not on one port, so each command calls this
    // before it looks up or opens a name.
    SerialPort::SetPortsDirectory(
        PosixDefaultPortsDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
}

// Opens and configures `name` the way the app connects.
int OpenBoardPort(SerialPort& port, const std::string& name) {
    // Maps each way of failing to its exit status: a missing device gives 3, a busy one or one
    // that cannot be configured gives 4. NotConfigured leaves the switch for the common return
    // below.
    switch (Varnel::OpenForBoard(port, name)) {
        case BoardPortOpen::Opened:
            return kOk;
        case BoardPortOpen::Missing:
            return Fail(kNoSuchPort,
                        port.LastError() + " (varnel-cli ports lists the ports there are)");
        case BoardPortOpen::Busy:
            return Fail(kPortBusy, "cannot open " + name +
                                       ": busy (another program has it open) or not permitted (" +
                                       port.LastError() + ")");
        case BoardPortOpen::NotConfigured:
            break;
    }
    return Fail(kPortBusy, "cannot configure " + name + " for the board: " + port.LastError());
}

int ListPorts() {
    UseTheAppsPortsFolder();
    // The ports the enumeration reports are gathered in a set for lookup only. The listing itself
    // follows the loop over the numbers, so COM2 comes before COM10, which sorted names would not
    // give.
    const std::vector<std::string> free = SerialPort::EnumeratePorts();
    const std::set<std::string> openable(free.begin(), free.end());
    for (int n = 1; n <= kMaxComPort; ++n) {
        const std::string name = ComPortName(n);
        const std::string device = SerialPort::DevicePath(name);
        std::error_code error;
        // The overload with an error code returns false instead of throwing. exists() follows
        // links, so a link whose device is unplugged counts as absent and is left out of the list.
        if (device.empty() || !std::filesystem::exists(device, error)) continue;
        std::string line = name + "\t" + device;
        if (std::filesystem::is_symlink(device, error)) {
            // Follows the whole chain of links to the real device, so a link made by hand shows
            // where it ends up.
            line += " -> " + std::filesystem::canonical(device, error).string();
        }
        // The device exists but the enumeration did not report it, which is taken to mean that
        // another program holds it.
        if (!openable.count(name)) line += "\tbusy";
        std::printf("%s\n", line.c_str());
    }
    return kOk;
}

// Where the CSV goes: standard output as it comes, or a file that appears only
// complete (written beside the target and renamed over it at the end).
class CsvOutput {
public:
    explicit CsvOutput(const std::string& path) : m_path(path) {
        // "-" leaves m_file empty, and the other methods choose between file and standard output
        // by that pointer alone.
        if (path != "-") m_file = std::make_unique<AtomicFile>(path);
    }
    // Standard output is flushed on each call so that a reader sees rows as they are measured and
    // a closed pipe shows at this write, not many rows later. Callers also pass an empty text
    // before opening the port, to find out early whether the output works.
    bool Write(const std::string& text) {
        if (m_file) return m_file->Write(text);
        return Flushed(std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                       std::fflush(stdout) == 0);
    }
    // For a file this is the step that puts it in place under its own name. A run that returns
    // without calling it leaves no new file at the target.
    bool Finish() { return m_file ? m_file->Commit() : Flushed(std::fflush(stdout) == 0); }
    const std::string& Path() const { return m_path; }
    // The reader went away (`capture | head`): like any filter, stop quietly.
    bool ReaderGone() const { return m_readerGone; }

private:
    bool Flushed(bool ok) {
        // errno has to be read straight after the failed call, before another library call changes
        // it. EPIPE can only arrive here because main ignores SIGPIPE; otherwise the signal would
        // end the process first. The flag is never cleared.
        if (!ok && errno == EPIPE) m_readerGone = true;
        return ok;
    }

    std::string m_path;
    std::unique_ptr<AtomicFile> m_file;
    bool m_readerGone = false;
};

std::string OutputName(const std::string& out) {
    return out == "-" ? std::string("standard output") : out;
}

// "cannot write NAME", with the reason when the name is no regular file.
std::string CannotWrite(const std::string& out) {
    // NotARegularFile is asked only about real names, since "-" stands for standard output. When
    // it gives no reason, the message ends after the name.
    const std::string why = out == "-" ? std::string() : NotARegularFile(out);
    return "cannot write " + OutputName(out) +
           (why.empty() ? "" : ": " + why + " Nothing was written.");
}

struct CaptureOptions {
    std::string port;
    long frames = 1;
    int scale1 = 0;
    int scale2 = 0;
    // Empty means that --sweep was not given, which must stay apart from index 0, a valid sweep.
    std::optional<int> sweep;
    int probe1 = 10;
    int probe2 = 10;
    std::string out = "-";
    std::string format;  // sr, wav or csv; empty: from the extension of out
    double timeoutSeconds = 5;
    bool autoset = false;
};

// Progress for captures that last: one line a second on standard error.
class Progress {
public:
    explicit Progress(long total) : m_total(total), m_start(Clock::now()), m_last(m_start) {}
    // Called over and over while waiting, but prints only when a second has passed since the last
    // line, so a short capture prints nothing. The rate is the average since the start: 5000 bytes
    // after 2 s gives 2500 bytes/s. The same one-second test keeps the divisor from being zero.
    void Update(long frames, std::uint64_t bytes) {
        const Clock::time_point now = Clock::now();
        if (now - m_last < std::chrono::seconds(1)) return;
        m_last = now;
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        std::fprintf(stderr, "varnel-cli: %ld of %ld frames, %.0f bytes/s\n", frames, m_total,
                     static_cast<double>(bytes) / seconds);
    }

private:
    long m_total;
    // Must be declared before m_last, because members are initialised in order of declaration and
    // m_last copies this one.
    Clock::time_point m_start;
    Clock::time_point m_last;
};

// The app's initialisation sequence for the panel these options describe:
// the app's start-up panel with the given scales. Without --sweep the board
// keeps the time base it has, so no sweep command goes out.
int InitializeLikeTheApp(SerialPort& port, const std::string& name, int scale1, int scale2,
                         std::optional<int> sweep) {
    PanelState panel = PanelState::StartUp();
    panel.scale = {scale1, scale2};
    // The -1 stands for no sweep chosen and is what keeps a sweep command out of the sequence.
    panel.sweep = sweep.value_or(-1);
    for (const std::string& command : InitializationCommands(BoardSetupOf(panel))) {
        // Commands go out in list order and the first failed write ends the sequence, so the board
        // may by then have taken the earlier ones.
        if (!WriteCommand(port, command)) return Fail(kPortBusy, "cannot write to " + name);
    }
    return kOk;
}

// The panel a board is in after InitializeLikeTheApp with these settings;
// without --sweep, the window's start-up sweep stands for the board's own.
PanelState PanelOf(int scale1, int scale2, std::optional<int> sweep) {
    PanelState panel = PanelState::StartUp();
    panel.scale = {scale1, scale2};
    // Differs from InitializeLikeTheApp on purpose: there a missing sweep becomes -1, here it
    // keeps the start-up index, because Autoset is given this panel as its starting point.
    panel.sweep = sweep.value_or(panel.sweep);
    return panel;
}

// Runs Autoset on an open board; on success `found` is its panel and the
// chosen settings are on standard error (on standard output with `toStdout`).
int RunAutosetOn(SerialPort& port, const std::string& name, const PanelState& start,
                 double timeoutSeconds, bool toStdout, PanelState& found) {
    Cli::CaptureLimits limits;
    // Seconds from the command line become whole milliseconds: 0.1 gives 100 and the default 5
    // gives 5000.
    limits.giveUpAfter = std::chrono::milliseconds(std::lround(timeoutSeconds * 1000));
    Cli::FrameSource source(port, limits);
    const Cli::AutosetRun run = Cli::RunAutoset(source, start, g_stop);
    switch (run.end) {
        case Cli::AutosetRun::End::Done:
            // Set only on success. With the other ends the caller's panel is left as it was.
            found = run.step.panel;
            // On standard output the line stands bare, for a script to read. On standard error it
            // carries the program's prefix, since during a capture or a measurement standard
            // output may be carrying the CSV.
            std::fprintf(toStdout ? stdout : stderr, "%s%s\n",
                         toStdout ? "" : "varnel-cli: autoset: ", AutosetSummary(found).c_str());
            return kOk;
        case Cli::AutosetRun::End::Failed:
            return Fail(kNoAnswer, AutosetFailureText(run.step.failure));
        case Cli::AutosetRun::End::Stopped:
            return Fail(kInterrupted, "stopped; the panel was put back");
        case Cli::AutosetRun::End::NoAnswer:
            return Fail(kNoAnswer, "no answer from " + name + " during autoset within " +
                                       std::to_string(limits.giveUpAfter.count()) +
                                       " ms; the panel was put back");
        case Cli::AutosetRun::End::NotABoard:
            return Fail(kNoAnswer, "what talks on " + name + " sends no Varnel frames");
        case Cli::AutosetRun::End::PortError:
            break;
    }
    return Fail(kNoAnswer, "lost " + name + " (the device went away)");
}

struct AutosetOptions {
    std::string port;
    double timeoutSeconds = 5;
};

// The summary is this command's result, hence `true` for standard output. It sends no
// initialisation sequence of its own, unlike capture and measure; the start-up panel is handed
// over as the starting point.
int AutosetCommand(const AutosetOptions& o) {
    UseTheAppsPortsFolder();
    SerialPort port;
    if (const int status = OpenBoardPort(port, o.port)) return status;
    PanelState found;
    const int status =
        RunAutosetOn(port, o.port, PanelState::StartUp(), o.timeoutSeconds, true, found);
    port.Close();
    return status;
}

int Capture(const CaptureOptions& o) {
    // sigrok sessions and WAV files hold one frame; CSV takes any number.
    const CaptureFormat format = !o.format.empty()
                                     ? CaptureFormatNamed(o.format).value()
                                     : CaptureFormatFor(o.out).value_or(CaptureFormat::Csv);
    // Checked after the format is settled, so it also applies when the format came from the
    // extension of --out. It comes before any output or port is opened.
    if (format != CaptureFormat::Csv && o.frames > 1) {
        return Fail(kUsage, "--format " + std::string(format == CaptureFormat::Wav ? "wav" : "sr") +
                                " holds one frame; use csv for more");
    }
    // An output that cannot be written is found out before the board is touched.
    CsvOutput output(o.out);
    // The empty write produces no data; it only shows whether the output can be written. With a
    // file, the target is not replaced until Finish.
    if (!output.Write({})) return Fail(kOutputFailed, CannotWrite(o.out));

    UseTheAppsPortsFolder();
    SerialPort port;
    if (const int status = OpenBoardPort(port, o.port)) return status;
    if (const int status = InitializeLikeTheApp(port, o.port, o.scale1, o.scale2, o.sweep))
        return status;
    if (o.autoset) {
        // Needed for the call but not read afterwards. The CSV preamble takes its settings from
        // the header of the first frame captured, so it describes what the board really used.
        PanelState found;
        const int status = RunAutosetOn(port, o.port, PanelOf(o.scale1, o.scale2, o.sweep),
                                        o.timeoutSeconds, false, found);
        if (status != kOk) return status;
    }

    Cli::CaptureLimits limits;
    limits.giveUpAfter = std::chrono::milliseconds(std::lround(o.timeoutSeconds * 1000));
    Cli::FrameSource source(port, limits);

    SampleCsvSource about;
    about.program = ProgramText();
    about.localTime = LocalTimestamp(std::time(nullptr));
    about.port = o.port;
    about.probeFactor1 = o.probe1;
    about.probeFactor2 = o.probe2;
    // Decides the layout of the whole CSV. One frame gives plain rows; several give a frame
    // number, counted from 0, and a time for each frame.
    const bool framed = o.frames > 1;

    Progress progress(o.frames);
    DecodedFrame frame;
    long captured = 0;
    int status = kOk;
    std::string problem;
    // Taken before the first wait, so a frame's time includes the wait for it and the first frame
    // does not start at zero.
    const auto started = std::chrono::steady_clock::now();
    while (captured < o.frames) {
        // The callback is run from inside the wait, which lets progress appear while no frame is
        // complete. It reads `captured` by reference, so it shows the current count.
        const auto result =
            source.Next(frame, g_stop, [&] { progress.Update(captured, source.BytesReceived()); });
        // Any result but a frame ends the capture. The cases only set the status and the message;
        // the frames already written are still finished further down.
        if (result != Cli::FrameSource::Result::Frame) {
            switch (result) {
                case Cli::FrameSource::Result::Stopped:
                    status = kInterrupted;
                    problem = "stopped";
                    break;
                case Cli::FrameSource::Result::NoAnswer:
                    status = kNoAnswer;
                    problem = "no answer from " + o.port + " within " +
                              std::to_string(limits.giveUpAfter.count()) +
                              " ms: is the board connected and switched on?";
                    break;
                case Cli::FrameSource::Result::NotABoard:
                    status = kNoAnswer;
                    problem = "what talks on " + o.port + " sends no Varnel frames";
                    break;
                default:
                    status = kNoAnswer;
                    problem = "lost " + o.port + " (the device went away)";
                    break;
            }
            // Leaves the while loop. The breaks above leave only the switch.
            break;
        }
        std::string text;
        if (format != CaptureFormat::Csv) {
            SavedFrame saved;
            saved.frame = frame;
            saved.probeFactor1 = o.probe1;
            saved.probeFactor2 = o.probe2;
            // A failed encoding becomes an empty text, so the next line catches both. It returns
            // before Finish, and a target file is not replaced.
            text = EncodeCapture(format, about, saved).value_or("");
            if (text.empty()) return Fail(kOutputFailed, "the zip library failed");
        } else {
            // The preamble needs the header of a real frame, so it waits for the first one. A run
            // without any frame writes no preamble either.
            if (captured == 0) text = SampleCsvPreamble(about, frame.header, framed);
            // Several frames: each with its time, as a recording's.
            if (framed)
                AppendFrameTime(text, std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count());
            // Passing -1 leaves out the frame number. The cast is within range because --frames is
            // limited to 1000000000.
            AppendSampleCsvRows(text, frame, framed ? int(captured) : -1);
        }
        if (!output.Write(text)) {
            // The reader has all it wanted, so this counts as success and gives no message.
            if (output.ReaderGone()) return kOk;
            return Fail(kOutputFailed, CannotWrite(o.out));
        }
        ++captured;
    }
    port.Close();

    // With no frame captured the file is not put in place, so an existing target survives a failed
    // run. After Ctrl+C on the fourth of ten frames, the three complete ones are kept.
    if (captured > 0 && !output.Finish()) {
        if (output.ReaderGone()) return kOk;
        return Fail(kOutputFailed, CannotWrite(o.out));
    }
    // Reported after Finish, so the count in the message is true of the file. Stopping after three
    // of ten frames prints "stopped; 3 of 10 frames written" and the status is 130.
    if (status != kOk) {
        Fail(status, problem + "; " + std::to_string(captured) + " of " + std::to_string(o.frames) +
                         " frames written");
    }
    return status;
}

int Measure(const Cli::MeasureOptions& o) {
    CsvOutput output(o.out);
    if (!output.Write({})) return Fail(kOutputFailed, CannotWrite(o.out));
    UseTheAppsPortsFolder();
    SerialPort port;
    if (const int status = OpenBoardPort(port, o.port)) return status;
    if (const int status = InitializeLikeTheApp(port, o.port, o.scale1, o.scale2, o.sweep))
        return status;
    if (o.autoset) {
        PanelState found;
        const int status = RunAutosetOn(port, o.port, PanelOf(o.scale1, o.scale2, o.sweep),
                                        o.timeoutSeconds, false, found);
        if (status != kOk) return status;
    }

    long rows = 0;
    // MeasureFrames produces the text and this callback passes it to the output; its return value
    // tells the run whether the write worked. `rows` is used for the closing messages.
    const Cli::MeasureEnd end = Cli::MeasureFrames(
        port, o, g_stop, [&](const std::string& text) { return output.Write(text); }, rows);
    port.Close();
    // Whatever ended the run, the rows so far make a complete file.
    if (end == Cli::MeasureEnd::OutputFailed || !output.Finish()) {
        return Fail(kOutputFailed, CannotWrite(o.out));
    }
    const std::string written = "; " + std::to_string(rows) + " rows written";
    switch (end) {
        case Cli::MeasureEnd::Done:
            return kOk;
        case Cli::MeasureEnd::Stopped:
            return Fail(kInterrupted, "stopped" + written);
        case Cli::MeasureEnd::NoAnswer:
            return Fail(kNoAnswer, "no answer from " + o.port + written);
        case Cli::MeasureEnd::NotABoard:
            return Fail(kNoAnswer, "what talks on " + o.port + " sends no Varnel frames" + written);
        default:
            return Fail(kNoAnswer, "lost " + o.port + " (the device went away)" + written);
    }
}

// Frequency and amplitude stay text here so that SetGenerator can read them by the app's field
// rules instead of the option parser's.
struct GenOptions {
    std::string port;
    int generator = 1;
    std::string wave;
    std::string frequency;
    std::string amplitude;
};

// All the arguments are checked before the port is opened, so a typing error never reaches the
// board.
int SetGenerator(const GenOptions& o) {
    const std::optional<int> wave = ParseWaveformName(o.wave);
    if (!wave) return Fail(kUsage, "unknown waveform " + o.wave + " (see gen --help)");
    // The app's own field rules: one decimal number, clamped to 1..40000 Hz.
    const std::optional<double> hz = ParseFrequency(o.frequency);
    if (!hz) return Fail(kUsage, "invalid frequency " + o.frequency);
    // The app clamps what its field holds; a number typed here that the
    // generator cannot make is refused rather than quietly changed.
    if (ClampFrequency(*hz) != *hz) {
        return Fail(kUsage, "frequency " + o.frequency +
                                " is outside the generator's range (1 to 40000 Hz)");
    }
    // ParseFrequency serves here as a reader of one decimal number; the range in volts is tested
    // on the next line.
    const std::optional<double> volts = ParseFrequency(o.amplitude);
    if (!volts || *volts < 0.0 || *volts > 1.5) {
        return Fail(kUsage,
                    "invalid amplitude " + o.amplitude + " (the generator's range is 0 to 1.5 V)");
    }
    // The app sets amplitudes in hundredths of a volt, with its slider.
    const int slider = static_cast<int>(std::lround(*volts * 100.0));

    UseTheAppsPortsFolder();
    SerialPort port;
    if (const int status = OpenBoardPort(port, o.port)) return status;
    // The command counts generators from 0, while the user types 1 or 2.
    if (!WriteCommand(port, FormatSigGenCommand(o.generator - 1, *wave, *hz, slider))) {
        return Fail(kPortBusy, "cannot write to " + o.port);
    }
    // Has to run while the port is still open; returning straight after the write would close it
    // without the app's pause and drain.
    SettleAfterGeneratorCommand(port);
    return kOk;
}

struct BodeOptions {
    std::string port;
    std::string from;
    std::string to;
    int perDecade = 10;
    int points = 0;  // a total instead of per decade
    std::string amplitude = "1";
    int reference = 1;
    int probe1 = 10;
    int probe2 = 10;
    std::string out = "-";
};

// A frequency-response sweep on the app's acquisition cycle. Rows go out as
// they are measured, so Ctrl+C or a board that falls silent leaves every
// point measured until then; the summary and progress go to standard error.
int Bode(const BodeOptions& o) {
    const std::optional<double> from = ParseFrequency(o.from);
    const std::optional<double> to = ParseFrequency(o.to);
    if (!from) return Fail(kUsage, "invalid frequency " + o.from);
    if (!to) return Fail(kUsage, "invalid frequency " + o.to);
    const std::optional<double> volts = ParseFrequency(o.amplitude);
    if (!volts) return Fail(kUsage, "invalid amplitude " + o.amplitude);
    SweepRequest request;
    request.fromHz = *from;
    request.toHz = *to;
    request.perDecade = o.perDecade;
    request.totalPoints = o.points;
    // Hundredths of a volt, rounded and not cut: 0.29 times 100 is slightly below 29 in floating
    // point, and plain truncation would give 28.
    request.amplitudeSlider = static_cast<int>(std::lround(*volts * 100.0));
    // The user's channel 1 or 2 becomes index 0 or 1.
    request.reference = o.reference - 1;
    // Refused before the port is opened, so nothing reaches the board.
    const SweepPlan plan = PlanSweep(request);
    if (!plan.Ok()) return Fail(kUsage, plan.error);

    CsvOutput output(o.out);
    if (!output.Write({})) return Fail(kOutputFailed, "cannot write " + OutputName(o.out));
    UseTheAppsPortsFolder();
    SerialPort port;
    if (const int status = OpenBoardPort(port, o.port)) return status;

    // Left at the defaults, as bode has no --timeout option.
    Cli::CaptureLimits limits;
    Cli::FrameSource source(port, limits);
    // The sweep's commands go through the cycle of the same source that reads the frames. Source,
    // commands and runner are declared in this order so that each outlives the one built on it.
    CycleCommands commands(source.Cycle());
    // The command line cannot know what generator 1 did before: it is left
    // off, so the circuit is not driven after the sweep.
    SweepRestore restore;
    // Generator index 0, waveform 0 (off), 1000 Hz and amplitude 0, in the same order of arguments
    // as in SetGenerator.
    restore.generator = FormatSigGenCommand(0, 0, 1000.0, 0);
    SweepRunner runner(commands, request, restore);

    ResponseFacts facts;
    facts.localTime = LocalTimestamp(std::time(nullptr));
    facts.port = o.port;
    // Worked back from the rounded slider value, so the file names the amplitude really requested:
    // 0.333 typed gives 33 and is recorded as 0.33.
    facts.amplitudeV = request.amplitudeSlider / 100.0;
    facts.reference = request.reference;
    facts.probe = {o.probe1, o.probe2};
    // Can go out before any frame arrives, unlike the one in Capture, because it rests only on the
    // request and not on a frame header.
    if (!output.Write(ResponseCsvPreamble(facts))) {
        return Fail(kOutputFailed, "cannot write " + OutputName(o.out));
    }
    runner.Start(Clock::now());
    const std::size_t total = runner.Frequencies().size();
    std::fprintf(stderr, "varnel-cli: %zu points from %s to %s\n", total,
                 FormatHz(plan.frequenciesHz.front()).c_str(),
                 FormatHz(plan.frequenciesHz.back()).c_str());

    DecodedFrame frame;
    int status = kOk;
    std::string problem;
    // The runner decides when the sweep is over; this loop feeds it. Frames go in through OnFrame,
    // and OnTick gives it the time while Next is still waiting, so it can act on its own deadlines
    // even when no frame comes.
    while (runner.Running()) {
        const auto result = source.Next(frame, g_stop, [&] { runner.OnTick(Clock::now()); });
        if (result == Cli::FrameSource::Result::Frame) {
            // False means that the frame completed no point and the sweep goes on. True means that
            // a new point is at the end of Points(), which is why back() may be read on the next
            // line.
            if (!runner.OnFrame(frame, Clock::now())) continue;
            const ResponsePoint& p = runner.Points().back();
            // The row is written before the progress line, so a point reported on standard error
            // has already gone to the output.
            if (!output.Write(ResponseCsvRow(p))) {
                if (output.ReaderGone()) {
                    // The status stays kOk here, but the runner is still cancelled rather than
                    // abandoned in the middle of its sweep.
                    runner.Cancel();
                    break;
                }
                status = kOutputFailed;
                problem = "cannot write " + OutputName(o.out);
                runner.Cancel();
                break;
            }
            std::string line = "varnel-cli: " + std::to_string(runner.Points().size()) + " of " +
                               std::to_string(total) + ", " + FormatHz(p.frequencyHz) + ": ";
            char figures[64];
            std::snprintf(figures, sizeof figures, "%.2f dB, %.1f deg", p.gainDb, p.phaseDeg);
            // A point without a usable result still has its row in the CSV; here its reason takes
            // the place of the figures.
            line += p.valid ? std::string(figures) : p.reason;
            // No estimate means no text. The cast drops fractions, so 12.9 s shows as 12.
            if (const auto left = runner.TimeLeft(Clock::now())) {
                line += ", " +
                        std::to_string(
                            std::chrono::duration_cast<std::chrono::seconds>(*left).count()) +
                        " s left";
            }
            std::fprintf(stderr, "%s\n", line.c_str());
            continue;
        }
        switch (result) {
            case Cli::FrameSource::Result::Stopped:
                runner.Cancel();
                status = kInterrupted;
                problem = "stopped";
                break;
            case Cli::FrameSource::Result::NoAnswer:
            case Cli::FrameSource::Result::NotABoard:
                // The port is there: the restore is written to it.
                runner.OnLineLost("no answer from " + o.port);
                // Follows OnLineLost so that the runner ends the sweep first and then treats the
                // line as usable for the restore. The default case leaves it out, because with the
                // device gone there is nothing to write to.
                runner.OnLineBack();
                status = kNoAnswer;
                problem = runner.Message();
                break;
            default:
                runner.OnLineLost("lost " + o.port + " (the device went away)");
                status = kNoAnswer;
                problem = runner.Message();
                break;
        }
        // Reached only when no frame came, since both frame paths above use continue or break.
        // Each such result ends the sweep.
        break;
    }
    // Covers the loop ending because the runner itself gave up, when no case above has set a
    // status.
    if (runner.GetState() == SweepRunner::State::Stopped && status == kOk) {
        status = kNoAnswer;  // the runner's own time-out
        problem = runner.Message();
    }
    // Must come before the port is closed: the restore that switches generator 1 off still needs
    // the open line. The wait is given 4 seconds.
    source.FinishSettling(std::chrono::milliseconds(4000));
    port.Close();

    if (!output.Finish() && !output.ReaderGone()) {
        return Fail(kOutputFailed, "cannot write " + OutputName(o.out));
    }
    // Both readings of the -3 dB points: below the peak (the pass band of
    // any circuit) and below the input (a passive filter's corner, also when
    // the sweep starts too close to it to reach the pass band).
    const std::vector<std::string> peak = SummaryLines(Summarize(runner.Points()));
    std::vector<std::string> lines = peak;
    // With a single line there are no corner lines to add, so the second summary is not made.
    if (peak.size() > 1) {
        const std::vector<std::string> input =
            SummaryLines(Summarize(runner.Points(), CornerReference::Input));
        // Skips the first line, which the peak summary has already given. Lines A, B from the peak
        // and A, C from the input print as A, B, C.
        lines.insert(lines.end(), input.begin() + 1, input.end());
    }
    for (const std::string& line : lines) std::fprintf(stderr, "varnel-cli: %s\n", line.c_str());
    if (status != kOk) {
        const std::string kept = "; " + std::to_string(runner.Points().size()) + " of " +
                                 std::to_string(total) + " points written";
        // The runner's own message may already say how many points were kept; the count is then
        // not added a second time.
        return Fail(status,
                    problem.find("points kept") != std::string::npos ? problem : problem + kept);
    }
    return kOk;
}

// COM1..COM256, as the app names ports on every platform.
const CLI::Validator kPortName(
    [](std::string& name) {
        // For a CLI11 validator an empty string means accepted, and any other text is the error
        // shown. The name itself is left unchanged.
        return ParseComPortNumber(name) ? std::string()
                                        : "not a port name: " + name + " (COM1 to COM256)";
    },
    "COMn");

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "varnel-cli: capture frames from a Varnel board, log its measurements, set its "
        "generators, measure a circuit's frequency response and find the settings that "
        "show a signal.\n" +
        std::string(kExitHelp)};
    // Exactly one subcommand is required, so a call with none, or with two, fails while parsing.
    app.require_subcommand(1);
    app.set_version_flag("--version", ProgramText(), "Print the program's name and version");

    CLI::App* ports =
        app.add_subcommand("ports", "List the port names that exist and the device each maps to");

    // The options hold references to these fields and fill them during parse, so each options
    // struct must live until the command has run.
    CaptureOptions cap;
    CLI::App* capture = app.add_subcommand(
        "capture", "Initialise the board as the app does, capture frames and write them as CSV");
    capture->add_option("--port", cap.port, "Port name, COM1 to COM256")
        ->required()
        ->check(kPortName);
    capture
        ->add_option("--frames", cap.frames,
                     "Frames to capture (default 1); more than one adds a frame column")
        ->check(CLI::Range(1L, 1000000000L));
    // The transform rewrites the argument before it is turned into an int: the word 4.8V becomes
    // "0", the same as the default. A plain check would test the word but could not replace it.
    capture
        ->add_option("--scale1", cap.scale1,
                     "Channel 1 volts/div: 4.8V, 4.0V, 3.2V, 2.4V, 1.6V, 0.8V, 0.4V, 0.2V or "
                     "its index 0..7 (default 4.8V)")
        ->transform(Cli::ScaleWordOrIndex());
    capture
        ->add_option("--scale2", cap.scale2, "Channel 2 volts/div, as --scale1 (default 4.8V)")
        ->transform(Cli::ScaleWordOrIndex());
    capture
        ->add_option("--sweep", cap.sweep,
                     "Sweep: X-Y, 62.5us, 0.25ms, 1ms, 4ms, 16ms (or as the selector shows it, "
                     "\"1 mSec/div\"), or its index 0..5; default: the board's own")
        ->transform(Cli::SweepWordOrIndex());
    capture
        ->add_option("--probe1", cap.probe1,
                     "Channel 1 probe factor, named in the comment lines: 10 or 1 (default 10)")
        ->check(CLI::IsMember({1, 10}));
    capture->add_option("--probe2", cap.probe2, "Channel 2 probe factor: 10 or 1 (default 10)")
        ->check(CLI::IsMember({1, 10}));
    capture->add_option("--out", cap.out, "Output file, or - for standard output (default)");
    // The names allowed here must be ones that CaptureFormatNamed knows, because Capture takes its
    // result without testing for empty.
    capture
        ->add_option("--format", cap.format,
                     "sr (sigrok session), wav (32-bit float) or csv; default from --out's "
                     "extension, csv for standard output")
        ->check(CLI::IsMember({"sr", "wav", "csv"}));
    capture
        ->add_option("--timeout", cap.timeoutSeconds,
                     "Seconds of silence before giving up (default 5)")
        ->check(CLI::Range(0.1, 600.0));
    capture->add_flag("--autoset", cap.autoset,
                      "Run Autoset first and capture with the settings it finds");
    capture->footer(kExitHelp);

    Cli::MeasureOptions meas;
    CLI::App* measure = Cli::AddMeasureCommand(app, meas);
    // The measure options are added by AddMeasureCommand, but the port validator lives in this
    // file, so it is attached here. get_option throws if no --port was added.
    measure->get_option("--port")->check(kPortName);
    measure->add_flag("--autoset", meas.autoset,
                      "Run Autoset first and measure with the settings it finds");
    measure->footer(kExitHelp);

    AutosetOptions aut;
    CLI::App* autosetCommand = app.add_subcommand(
        "autoset", "Find the scales, sweep and sync that show the signals, as the app's Autoset");
    autosetCommand->add_option("--port", aut.port, "Port name, COM1 to COM256")
        ->required()
        ->check(kPortName);
    autosetCommand
        ->add_option("--timeout", aut.timeoutSeconds,
                     "Seconds of silence before giving up (default 5)")
        ->check(CLI::Range(0.1, 600.0));
    autosetCommand->footer(
        "Prints the settings found in the selectors' words, e.g.\n"
        "  Ch1 0.4V, Ch2 4.8V, Sweep 0.25 mSec/div, Sync Ch1 Rise, level 12\n"
        "and exits 0; when no settings show a signal it says why and exits 5.\n" +
        std::string(kExitHelp));

    GenOptions gen;
    CLI::App* genCommand =
        app.add_subcommand("gen", "Set a signal generator with the app's command, pause and drain");
    genCommand->add_option("--port", gen.port, "Port name, COM1 to COM256")
        ->required()
        ->check(kPortName);
    // Names without dashes are positional, filled in the order they are added: generator, wave,
    // freq, ampl.
    genCommand->add_option("generator", gen.generator, "1 or 2")
        ->required()
        ->check(CLI::IsMember({1, 2}));
    genCommand
        ->add_option("wave", gen.wave,
                     "off, sine, cosine, sawrise, sawfall, triangle, square, sq10, sq90, dc, x, y "
                     "(or 0..11)")
        ->required();
    genCommand->add_option("freq", gen.frequency, "Frequency in Hz, 1 to 40000")->required();
    genCommand->add_option("ampl", gen.amplitude, "Amplitude in volts, 0 to 1.5")->required();
    genCommand->footer(kExitHelp);

    BodeOptions bode;
    CLI::App* bodeCommand = app.add_subcommand(
        "bode",
        "Measure a circuit's frequency response: generator 1 drives the circuit's input and "
        "channel 1, channel 2 sees its output; one CSV row per frequency");
    bodeCommand->add_option("--port", bode.port, "Port name, COM1 to COM256")
        ->required()
        ->check(kPortName);
    bodeCommand->add_option("--from", bode.from, "Lowest frequency in Hz, 1 to 40000")->required();
    bodeCommand->add_option("--to", bode.to, "Highest frequency in Hz, 1 to 40000")->required();
    bodeCommand->add_option("--per-decade", bode.perDecade,
                            "Points per decade, logarithmically spaced (default 10)");
    // get_option looks up --per-decade, so that option has to be added first. Its default of 10
    // stays in the struct even when --points is given; only naming both on the command line is
    // refused.
    bodeCommand
        ->add_option("--points", bode.points,
                     "Points in all, logarithmically spaced, instead of --per-decade (at least 2)")
        ->check(CLI::Range(2, kSweepMaxPoints))
        ->excludes(bodeCommand->get_option("--per-decade"));
    bodeCommand->add_option("--amplitude", bode.amplitude,
                            "Generator 1's amplitude in volts, 0.01 to 1.5 (default 1)");
    bodeCommand
        ->add_option("--reference", bode.reference,
                     "The channel on the circuit's input, 1 or 2 (default 1)")
        ->check(CLI::IsMember({1, 2}));
    bodeCommand
        ->add_option("--probe1", bode.probe1,
                     "Channel 1 probe factor, named in the comment lines: 10 or 1 (default 10)")
        ->check(CLI::IsMember({1, 10}));
    bodeCommand->add_option("--probe2", bode.probe2, "Channel 2 probe factor: 10 or 1 (default 10)")
        ->check(CLI::IsMember({1, 10}));
    bodeCommand->add_option("--out", bode.out, "Output file, or - for standard output (default)");
    bodeCommand->footer(kExitHelp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive as exceptions. exit() prints the text and returns 0 for
        // those, while the library's various error codes are all turned into the one status 2.
        const int rc = app.exit(e);
        return rc == 0 ? kOk : kUsage;
    }

    // Set up after parsing and before any port is opened. The flags stay zero, so SA_RESTART is
    // off and a blocking call returns early with EINTR instead of sleeping on after Ctrl+C.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed pipe on standard output shows as a failed write, not a silent death.
    signal(SIGPIPE, SIG_IGN);

    if (ports->parsed()) return ListPorts();
    if (capture->parsed()) return Capture(cap);
    if (measure->parsed()) return Measure(meas);
    if (genCommand->parsed()) return SetGenerator(gen);
    if (autosetCommand->parsed()) return AutosetCommand(aut);
    if (bodeCommand->parsed()) return Bode(bode);
    // Not reached in practice, as parsing already fails without a subcommand; it gives main a
    // definite result if a new subcommand is added without a line above.
    return kUsage;
}
