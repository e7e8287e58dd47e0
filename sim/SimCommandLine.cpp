/*
 * Turns the simulator's arguments into SimOptions, using CLI11 for the splitting and small parsers
 * for the values. Each option pairs a parser, which says whether its text is valid, with a store
 * that writes the parsed value into the result. The stores run inside app.parse, so the options
 * are filled when it returns. The outcome is one of three: help text in `output`, an error with
 * exit status 2, or `serve` set. The default ports folder is worked out last, since it is needed
 * only when none was given.
 */
#include "SimCommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <optional>
#include <string_view>

#include "serial/PortNames.h"

namespace Varnel::Sim {
namespace {

// The ranges named here are written again in the parsers and messages below, such as 128 to 32768
// for --points, so a changed limit has to be changed in each place.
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
    "  --input1 WAVE,FREQ,AMPL[,OFFSET]  an outside signal on channel 1 instead of\n"
    "  --input2 WAVE,FREQ,AMPL[,OFFSET]  generator 1's (2's) loopback: WAVE as above,\n"
    "                         FREQ in Hz (up to 1e6), AMPL volts peak (0..100),\n"
    "                         OFFSET volts (default 0); the commands cannot change it\n"
    "  --noise COUNTS         noise on every sample, +-COUNTS (0..2047, default 3)\n"
    "  --fault KIND[=N]       misbehave on upcoming frame requests, in order given:\n"
    "                         stray=K, badpoints=P, truncate, silence[=K], double, hangup,\n"
    "                         chatter (from then on, bytes without pause and never a frame)\n"
    "  --circuit C            channel 2 sees generator 1 through circuit C:\n"
    "                         rc-lowpass:FC, rc-highpass:FC (corner FC in Hz),\n"
    "                         rlc-bandpass:F0,Q (centre F0 in Hz, quality Q), or\n"
    "                         none (default: channel 2 sees generator 2)\n"
    "  --seed S               noise seed (default 1)\n"
    "  --help                 this text\n"
    "\n"
    "Prints \"ready COMn <pty path>\" when the port can be opened.\n";

// The whole text is the number, as from_chars reads it: no blanks, no sign
// an unsigned type does not take, nothing after it.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For an unsigned 32-bit type "-1" fails at the sign and 4294967296 comes back as out of
    // range, so a value never wraps around. A leading "+" is refused too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Takes one to three fields; those left out keep GeneratorSetting's defaults. "sine,1000,0.5"
// splits at the first comma into "sine" and "1000,0.5", and the rest splits again into 1000 Hz and
// 0.5 V. A fourth field would stay attached to the amplitude and make that number fail.
std::optional<GeneratorSetting> ParseGenerator(std::string_view text) {
    GeneratorSetting g;
    const std::size_t c1 = text.find(',');
    // Without a comma c1 is npos, and substr(0, npos) is the whole text, so a bare waveform needs
    // no case of its own.
    const auto wave = ParseWaveform(text.substr(0, c1));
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

// Reads KIND or KIND=N. Whether a number must, may or must not follow depends on the kind: "stray"
// alone and "truncate=3" are both refused, while "silence" works either way.
std::optional<Fault> ParseFault(std::string_view text) {
    const std::size_t eq = text.find('=');
    const std::string_view kind = text.substr(0, eq);
    std::optional<int> value;
    if (eq != std::string_view::npos) {
        // "stray=" ends here as well, because an empty text is not a number.
        value = ParseNumber<int>(text.substr(eq + 1));
        if (!value || *value < 0) return std::nullopt;
    }
    const bool hasValue = value.has_value();
    if (kind == "stray" && hasValue) return Fault{Fault::Kind::StrayBytes, *value};
    if (kind == "badpoints" && hasValue) return Fault{Fault::Kind::BadPoints, *value};
    // A bare "silence" means one unanswered request.
    if (kind == "silence") return Fault{Fault::Kind::Silence, hasValue ? *value : 1};
    if (kind == "truncate" && !hasValue) return Fault{Fault::Kind::Truncate, 0};
    if (kind == "double" && !hasValue) return Fault{Fault::Kind::DoubleFrame, 0};
    if (kind == "hangup" && !hasValue) return Fault{Fault::Kind::Hangup, 0};
    if (kind == "chatter" && !hasValue) return Fault{Fault::Kind::Chatter, 0};
    return std::nullopt;
}

}  // namespace

const char* SimUsage() {
    return kUsage;
}

// `args` must not hold the program name, as CLI11 would take it for an argument. The environment
// values come in as parameters, so the result depends on them and not on a lookup made here.
SimCommandLine ParseSimCommandLine(const std::vector<std::string>& args, const char* xdgConfigHome,
                                   const char* home) {
    SimCommandLine result;
    // The stores below write through this reference. An error can come after some of them have
    // run, so the options are complete only when `serve` has been set.
    SimOptions& o = result.options;

    CLI::App app{"varnel-sim", "varnel-sim"};
    // Given twice, an option takes its last value, as it always has.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Replaces CLI11's generated help with the fixed text, so a new option has to be added to
    // kUsage by hand.
    app.formatter_fn([](const CLI::App*, std::string, CLI::AppFormatMode) { return kUsage; });

    // Each reader stores only when not asked for a dry run; the validator
    // calls it first, so a stored value is always a checked one.
    auto option = [&](const std::string& name, const std::string& problem, auto parse, auto store) {
        // `parse` runs twice on the same text, in the check and again in the callback, so it must
        // have no side effects and give the same answer both times. That is what makes the plain
        // dereference in the callback valid.
        return app
            .add_option_function<std::string>(
                name, [parse, store](const std::string& text) { store(*parse(text)); })
            ->check(CLI::Validator(
                [parse, problem](std::string& text) {
                    // For CLI11 an empty string means the value passed, and any other text is the
                    // error message.
                    return parse(text) ? std::string() : problem + " " + text;
                },
                ""));
    };
    // Accepts every text, so the check of an option using it cannot fail and its problem text is
    // never shown.
    auto any = [](const std::string& text) { return std::optional<std::string>(text); };

    // The number only serves as the check; the name is stored as it was typed.
    option(
        "--port", "invalid port name (COM1 to COM256):",
        [](const std::string& text) {
            return ParseComPortNumber(text) ? std::optional<std::string>(text) : std::nullopt;
        },
        [&o](const std::string& name) { o.portName = name; });
    // Records that the option was seen, so that the default folder is looked up only when needed.
    bool portsDirGiven = false;
    option(
        "--ports-dir", "needs a folder, not",
        [](const std::string& text) {
            return text.empty() ? std::nullopt : std::optional<std::string>(text);
        },
        [&](const std::string& dir) {
            o.portsDir = dir;
            portsDirGiven = true;
        });
    option("--record", "", any, [&o](const std::string& path) { o.recordPath = path; });
    option("--replay", "", any, [&o](const std::string& path) { o.replayPath = path; });
    option(
        "--pace-baud", "must be a whole number of baud, 0 or more, not",
        [](const std::string& text) {
            const auto baud = ParseNumber<long>(text);
            return baud && *baud >= 0 ? baud : std::nullopt;
        },
        [&o](long baud) { o.paceBaud = baud; });
    // 0 is refused although it is the stored default: the sweep's own point count is chosen by
    // leaving the option out.
    option(
        "--points", "must be 128 to 32768, not",
        [](const std::string& text) {
            const auto points = ParseNumber<int>(text);
            return points && *points >= 128 && *points <= 32768 ? points : std::nullopt;
        },
        [&o](int points) { o.forcePoints = points; });
    // `g` is captured by value because the store runs in app.parse, after this loop variable is
    // gone.
    for (int g = 0; g < 2; ++g) {
        option(
            "--gen" + std::to_string(g + 1), "must be WAVE[,FREQ[,AMPL]], not",
            [](const std::string& text) { return ParseGenerator(text); },
            [&o, g](const GeneratorSetting& setting) { o.generators[g] = setting; });
    }
    // An input not given stays an empty optional, which keeps that channel on its loopback.
    for (int ch = 0; ch < 2; ++ch) {
        option(
            "--input" + std::to_string(ch + 1), "must be WAVE,FREQ,AMPL[,OFFSET], not",
            [](const std::string& text) { return ParseInputSignal(text); },
            [&o, ch](const InputSignal& input) { o.inputs[ch] = input; });
    }
    option(
        "--noise", "must be a whole number of counts from 0 to 2047, not",
        [](const std::string& text) {
            const auto counts = ParseNumber<int>(text);
            return counts && *counts >= 0 && *counts <= 2047 ? counts : std::nullopt;
        },
        [&o](int counts) { o.noiseCounts = counts; });
    // Every --fault counts, in the order given.
    app.add_option_function<std::vector<std::string>>("--fault",
                                                      [&o](const std::vector<std::string>& texts) {
                                                          // TakeAll overrides the take-last default set above,
                                                          // and allow_extra_args(false) limits each --fault to
                                                          // one value, so the list does not swallow the
                                                          // arguments after it. "--fault truncate --fault
                                                          // silence=2" queues a Truncate, then a Silence of 2.
                                                          for (const std::string& text : texts)
                                                              o.faults.push_back(*ParseFault(text));
                                                      })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->check(CLI::Validator(
            [](std::string& text) {
                return ParseFault(text) ? std::string() : "unknown fault " + text;
            },
            ""));
    // As the last value counts, a later "--circuit none" undoes an earlier circuit.
    option(
        "--circuit", "must be rc-lowpass:FC, rc-highpass:FC, rlc-bandpass:F0,Q or none, not",
        [](const std::string& text) { return ParseCircuit(text); },
        [&o](const Circuit& circuit) { o.circuit = circuit; });
    // The range needs no test of its own: the 32-bit type sets it.
    option(
        "--seed", "must be a whole number from 0 to 4294967295, not",
        [](const std::string& text) { return ParseNumber<std::uint32_t>(text); },
        [&o](std::uint32_t seed) { o.seed = seed; });

    // CLI11 reads its arguments back to front.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // Checks and stores both run in here, and a refused value leaves as an exception.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.output = kUsage;
        return result;
    } catch (const CLI::ParseError& e) {
        result.exitStatus = 2;
        // what() puts the option's name before the problem text, as in "--points: must be 128 to
        // 32768, not 64 (try --help)".
        result.error = std::string(e.what()) + " (try --help)";
        return result;
    }
    // A missing home folder matters only here: with --ports-dir given, neither environment value
    // is used.
    if (!portsDirGiven) {
        o.portsDir = PosixDefaultPortsDirectory(xdgConfigHome, home);
        if (o.portsDir.empty()) {
            result.exitStatus = 2;
            result.error = "no HOME: give --ports-dir";
            return result;
        }
    }
    // Reached only after every given option has passed its check and a ports folder is known.
    result.serve = true;
    return result;
}

}  // namespace Varnel::Sim
