// varnel-sim: a simulated Varnel board on a pseudo-terminal, for demos and for
// the end-to-end tests. It links <ports folder>/COMn to the pty, prints
// "ready COMn <pty path>" once the app can open the port, and answers until
// SIGINT or SIGTERM.

#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "BoardSim.h"
#include "serial/PortNames.h"

namespace {

using Varnel::Sim::Fault;
using Varnel::Sim::GeneratorSetting;
using Varnel::Sim::SimOptions;

// Shared between OnSignal and Serve, which tests it again after each wait of its loop. The handler
// may run in the middle of any instruction, so the atomic has to work without a lock that the
// interrupted code might hold.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int) {
    g_stop = true;
}

constexpr const char* kUsage =
    "Usage: varnel-sim [options]\n"
    "A simulated Varnel board on a pseudo-terminal, reachable as <ports-dir>/COMn.\n"
    "\n"
    "  --port COMn            port name (default COM200)\n"
    "  --ports-dir DIR        folder of the COMn links\n"
    "                         (default ${XDG_CONFIG_HOME:-$HOME/.config}/Varnel/ports)\n"
    "  --record FILE          append every received command to FILE, one per line\n"
    "  --pace-baud B          send no faster than B baud would (default: no limit)\n"
    "  --points N             send N points per frame (128..32768) whatever the sweep\n"
    "  --replay FILE          answer with the frames of a saved capture (.sr) or\n"
    "                         recording (.csv), one per request, looping\n"
    "  --gen1 WAVE[,FREQ[,AMPL]]  generator 1 (channel 1) at power-up\n"
    "  --gen2 WAVE[,FREQ[,AMPL]]  generator 2 (channel 2) at power-up\n"
    "                         WAVE: 0..11 or off, sine, cosine, sawrise, sawfall,\n"
    "                         triangle, square, sq10, sq90, dc, x, y;\n"
    "                         FREQ in Hz (1..40000), AMPL in volts peak (0..1.5)\n"
    "  --fault KIND[=N]       misbehave on upcoming frame requests, in order given:\n"
    "                         stray=K, badpoints=P, truncate, silence[=K], double, hangup,\n"
    "                         chatter (from then on, bytes without pause and never a frame)\n"
    "  --seed S               noise seed (default 1)\n"
    "  --help                 this text\n"
    "\n"
    "Prints \"ready COMn <pty path>\" when the port can be opened.\n";

// Succeeds only when the whole text is one number. For "12x" from_chars stops at the x, so end
// falls short of the text's end and the result is nullopt. A value too large for T sets ec and is
// refused as well, as 4294967296 is for a 32-bit seed.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Cuts the text at its first two commas: "sine,1000,0.5" gives the wave, 1000 Hz and 0.5 V. Parts
// left off keep the defaults of GeneratorSetting, but a trailing comma as in "sine," leaves an
// empty number and is refused.
std::optional<GeneratorSetting> ParseGenerator(std::string_view text) {
    GeneratorSetting g;
    const std::size_t c1 = text.find(',');
    // Without a comma c1 is npos, and substr(0, npos) takes the whole text as the wave.
    const auto wave = Varnel::Sim::ParseWaveform(text.substr(0, c1));
    if (!wave) return std::nullopt;
    g.wave = *wave;
    if (c1 == std::string_view::npos) return g;
    const std::string_view rest = text.substr(c1 + 1);
    const std::size_t c2 = rest.find(',');
    const auto freq = ParseNumber<double>(rest.substr(0, c2));
    if (!freq || *freq < 1.0 || *freq > 40000.0) return std::nullopt;
    g.frequencyHz = *freq;
    if (c2 == std::string_view::npos) return g;
    const auto ampl = ParseNumber<double>(rest.substr(c2 + 1));
    if (!ampl || *ampl < 0.0 || *ampl > 1.5) return std::nullopt;
    g.amplitudeV = *ampl;
    return g;
}

// A kind matches only with the right presence of a value: "stray=5" gives five stray bytes, while
// "stray" alone and "truncate=1" fall through to nullopt. Silence takes both forms; "silence=0"
// passes here and is raised to one request by InjectFault.
std::optional<Fault> ParseFault(std::string_view text) {
    const std::size_t eq = text.find('=');
    const std::string_view kind = text.substr(0, eq);
    std::optional<int> value;
    if (eq != std::string_view::npos) {
        value = ParseNumber<int>(text.substr(eq + 1));
        if (!value || *value < 0) return std::nullopt;
    }
    const bool hasValue = value.has_value();
    if (kind == "stray" && hasValue) return Fault{Fault::Kind::StrayBytes, *value};
    if (kind == "badpoints" && hasValue) return Fault{Fault::Kind::BadPoints, *value};
    if (kind == "silence") return Fault{Fault::Kind::Silence, hasValue ? *value : 1};
    if (kind == "truncate" && !hasValue) return Fault{Fault::Kind::Truncate, 0};
    if (kind == "double" && !hasValue) return Fault{Fault::Kind::DoubleFrame, 0};
    if (kind == "hangup" && !hasValue) return Fault{Fault::Kind::Hangup, 0};
    if (kind == "chatter" && !hasValue) return Fault{Fault::Kind::Chatter, 0};
    return std::nullopt;
}

// Returns the exit status so that callers can write "return Fail(...)". Messages go to stderr,
// which leaves stdout to the ready line and the help text.
int Fail(const std::string& message) {
    std::cerr << "varnel-sim: " << message << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    bool portsDirGiven = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            // Splitting at the first '=' only keeps later ones in the value: "--fault=stray=5"
            // becomes "--fault" with "stray=5".
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                hasValue = true;
            }
        }
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        const bool takesValue = arg == "--port" || arg == "--ports-dir" || arg == "--record" ||
                                arg == "--replay" || arg == "--pace-baud" || arg == "--points" ||
                                arg == "--gen1" || arg == "--gen2" || arg == "--fault" ||
                                arg == "--seed";
        // Tested before a value is fetched, so a mistyped last option is reported as unknown and
        // not as lacking a value.
        if (!takesValue) return Fail("unknown option " + arg + " (try --help)");
        if (!hasValue) {
            if (i + 1 >= argc) return Fail(arg + " needs a value");
            // Advancing i keeps the loop from reading the value as an option. The argument is
            // taken even if it starts with a dash, so "--pace-baud -5" reaches the range check
            // below.
            value = argv[++i];
        }

        if (arg == "--port") {
            if (!Varnel::ParseComPortNumber(value))
                return Fail("invalid port name " + value + " (COM1 to COM256)");
            options.portName = value;
        } else if (arg == "--ports-dir") {
            if (value.empty()) return Fail("--ports-dir needs a folder");
            options.portsDir = value;
            portsDirGiven = true;
        } else if (arg == "--replay") {
            options.replayPath = value;
        } else if (arg == "--record") {
            options.recordPath = value;
        } else if (arg == "--pace-baud") {
            const auto baud = ParseNumber<long>(value);
            // Zero is accepted and means unpaced output, the same as leaving the option out.
            if (!baud || *baud < 0) return Fail("invalid --pace-baud " + value);
            options.paceBaud = *baud;
        } else if (arg == "--points") {
            const auto points = ParseNumber<int>(value);
            // Zero is refused because in SimOptions it stands for the sweep's own count, which is
            // had by omitting the option.
            if (!points || *points < 128 || *points > 32768)
                return Fail("--points must be 128 to 32768");
            options.forcePoints = *points;
        } else if (arg == "--gen1" || arg == "--gen2") {
            const auto g = ParseGenerator(value);
            if (!g) return Fail("invalid " + arg + " " + value + " (WAVE[,FREQ[,AMPL]])");
            options.generators[arg == "--gen1" ? 0 : 1] = *g;
        } else if (arg == "--fault") {
            const auto f = ParseFault(value);
            if (!f) return Fail("invalid --fault " + value);
            // Faults add up in command-line order, whereas a repeated --gen1 replaces the earlier
            // one. "--fault silence=2 --fault double" leaves two requests unanswered and answers
            // the third with two frames.
            options.faults.push_back(*f);
        } else if (arg == "--seed") {
            const auto seed = ParseNumber<std::uint32_t>(value);
            if (!seed) return Fail("invalid --seed " + value);
            options.seed = *seed;
        }
    }
    if (!portsDirGiven) {
        options.portsDir =
            Varnel::PosixDefaultPortsDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
        // An empty folder would make Open succeed without creating a link, leaving the board
        // reachable by its pty path only, so it is stopped here.
        if (options.portsDir.empty()) return Fail("no HOME: give --ports-dir");
    }

    // Installed before the board opens, so that a signal during setup only sets the flag: Serve
    // then returns at once and the destructor still removes the link. A signal during poll ends
    // the wait with EINTR, which Serve treats as a reason to test the flag again.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Writing the ready line to a pipe whose reader has gone would otherwise kill the process
    // before the link is removed.
    signal(SIGPIPE, SIG_IGN);

    // Lives until main returns, so its destructor closes the pty and removes the link on the
    // normal exit and after a failed Open alike.
    Varnel::Sim::BoardSim sim(options);
    std::string error;
    if (!sim.Open(error)) return Fail(error);
    std::printf("ready %s %s\n", sim.PortName().c_str(), sim.PtyPath().c_str());
    // stdout is fully buffered when it is a pipe; without the flush a waiting test would not see
    // the line while Serve runs.
    std::fflush(stdout);

    // Runs on the main thread and comes back after a signal, a completed Hangup fault or a failed
    // poll; the exit status is 0 in each case.
    sim.Serve(g_stop);
    return 0;
}
