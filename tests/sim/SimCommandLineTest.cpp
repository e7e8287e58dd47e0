// varnel-sim's arguments: what each option sets, what a bad one says, and the
// help text, read in-process; then once as the program a user runs.
#include "SimCommandLine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace Varnel::Sim {
namespace {

// The two fixed folders stand for the configuration home and the home directory, so results don't
// depend on the environment of whoever runs the tests. `args` starts at the first option, without
// the program's name.
SimCommandLine Parse(const std::vector<std::string>& args) {
    return ParseSimCommandLine(args, "/xdg", "/home/student");
}

// Each case is parsed from scratch and its predicate looks just at the fields it is about. Rows
// mix `--name value` and `--name=value`, as both spellings must work.
TEST(SimCommandLineTest, EachOptionSetsItsValue) {
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const SimOptions&)> holds;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{},
         [](const SimOptions& o) {
             // The ports folder comes out under /xdg and not /home/student: with both given, the
             // configuration home wins.
             return o.portName == "COM200" && o.portsDir == "/xdg/Varnel/ports" && o.seed == 1u &&
                    o.paceBaud == 0 && o.forcePoints == 0 && o.faults.empty();
         },
         "defaults"},
        {{"--port", "COM7"}, [](const SimOptions& o) { return o.portName == "COM7"; }, "port"},
        {{"--port=COM256"}, [](const SimOptions& o) { return o.portName == "COM256"; }, "port="},
        {{"--ports-dir", "/tmp/p"},
         [](const SimOptions& o) { return o.portsDir == "/tmp/p"; },
         "ports-dir"},
        {{"--record", "r.log", "--replay=c.sr"},
         [](const SimOptions& o) { return o.recordPath == "r.log" && o.replayPath == "c.sr"; },
         "record, replay"},
        {{"--pace-baud", "115200"},
         [](const SimOptions& o) { return o.paceBaud == 115200; },
         "pace"},
        {{"--points", "128"},
         [](const SimOptions& o) { return o.forcePoints == 128; },
         "points low"},
        {{"--points=32768"},
         [](const SimOptions& o) { return o.forcePoints == 32768; },
         "points high"},
        {{"--gen1", "sine,1234.5,1.2"},
         [](const SimOptions& o) {
             // The numbers are compared exactly, so the parser must round 1.2 to the same double
             // as the literal here. The second generator must stay off.
             return o.generators[0].wave == Waveform::Sine &&
                    o.generators[0].frequencyHz == 1234.5 && o.generators[0].amplitudeV == 1.2 &&
                    o.generators[1].wave == Waveform::Off;
         },
         "gen1"},
        {{"--gen2=square,40000"},
         [](const SimOptions& o) {
             // The amplitude was left out and becomes 0.5 V.
             return o.generators[1].wave == Waveform::Square &&
                    o.generators[1].frequencyHz == 40000.0 && o.generators[1].amplitudeV == 0.5;
         },
         "gen2"},
        {{"--circuit", "rc-lowpass:1000"},
         [](const SimOptions& o) {
             return o.circuit.kind == Circuit::Kind::RcLowPass && o.circuit.cornerHz == 1000.0;
         },
         "circuit low-pass"},
        {{"--circuit=rlc-bandpass:2000,5"},
         [](const SimOptions& o) {
             return o.circuit.kind == Circuit::Kind::RlcBandPass && o.circuit.cornerHz == 2000.0 &&
                    o.circuit.q == 5.0;
         },
         "circuit band-pass"},
        {{"--circuit", "rc-highpass:50", "--circuit", "none"},
         [](const SimOptions& o) { return !o.circuit.Active(); },
         "circuit none, the last one given"},
        {{"--fault", "stray=3", "--fault=silence", "--fault", "hangup"},
         [](const SimOptions& o) {
             // Faults add up in the order given, where a repeated --port or --circuit replaces the
             // earlier one. A bare `silence` gets the value 1; the value a bare `hangup` gets is
             // left open.
             return o.faults.size() == 3 && o.faults[0].kind == Fault::Kind::StrayBytes &&
                    o.faults[0].value == 3 && o.faults[1].kind == Fault::Kind::Silence &&
                    o.faults[1].value == 1 && o.faults[2].kind == Fault::Kind::Hangup;
         },
         "faults in order"},
        {{"--seed", "4294967295"},
         [](const SimOptions& o) { return o.seed == 4294967295u; },
         "seed"},
        {{"--input1", "square,50,2,1.5"},
         [](const SimOptions& o) {
             // The fields are wave, frequency, amplitude and offset. An input that isn't named
             // stays empty, and the noise keeps its default.
             return o.inputs[0] && o.inputs[0]->wave == Waveform::Square &&
                    o.inputs[0]->frequencyHz == 50.0 && o.inputs[0]->amplitudeV == 2.0 &&
                    o.inputs[0]->offsetV == 1.5 && !o.inputs[1] && o.noiseCounts == kNoiseCounts;
         },
         "input1"},
        {{"--input2=sine,100000,0.01", "--noise", "0"},
         [](const SimOptions& o) {
             // A missing offset is 0. Noise of 0 is a setting of its own and must not fall back to
             // the default.
             return !o.inputs[0] && o.inputs[1] && o.inputs[1]->wave == Waveform::Sine &&
                    o.inputs[1]->frequencyHz == 100000.0 && o.inputs[1]->offsetV == 0.0 &&
                    o.noiseCounts == 0;
         },
         "input2, noise"},
        {{"--port", "COM1", "--port", "COM2"},
         [](const SimOptions& o) { return o.portName == "COM2"; },
         "last one counts"},
    };
    for (const Case& c : cases) {
        const SimCommandLine got = Parse(c.args);
        EXPECT_TRUE(got.serve) << c.what << ": " << got.error;
        EXPECT_EQ(got.exitStatus, 0) << c.what;
        EXPECT_TRUE(c.holds(got.options)) << c.what;
    }
}

// Limits are tried one step outside: 127 and 32769 for points that run from 128 to 32768, and
// 4294967296 for a seed whose largest value, one less, is accepted above.
TEST(SimCommandLineTest, ABadArgumentIsNamedAndEndsWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> saying;  // each is in the message
    };
    // Besides unknown names and missing values, the rows cover text that begins well and ends
    // badly: `9600x` must be refused whole, not read as 9600. Some are close to an accepted line:
    // `truncate` passes in the help test, `truncate=2` must not.
    const std::vector<Case> cases = {
        {{"--colour"}, {"--colour"}},
        {{"stray"}, {"stray"}},
        {{"--port"}, {"--port"}},
        {{"--port", "COM0"}, {"--port", "COM0", "COM1 to COM256"}},
        {{"--port=ttyS0"}, {"--port", "ttyS0"}},
        {{"--ports-dir="}, {"--ports-dir"}},
        {{"--pace-baud", "-1"}, {"--pace-baud", "-1"}},
        {{"--pace-baud", "9600x"}, {"--pace-baud", "9600x"}},
        {{"--points", "127"}, {"--points", "127", "128 to 32768"}},
        {{"--points", "32769"}, {"--points", "32769"}},
        {{"--gen1", "wobble"}, {"--gen1", "wobble"}},
        {{"--gen2", "sine,0.5"}, {"--gen2", "sine,0.5"}},
        {{"--gen1", "sine,1000,1.6"}, {"--gen1", "sine,1000,1.6"}},
        {{"--input1", "sine,1000"}, {"--input1", "sine,1000", "WAVE,FREQ,AMPL"}},
        {{"--input2", "sine,1000,200"}, {"--input2", "sine,1000,200"}},
        {{"--noise", "2048"}, {"--noise", "2048"}},
        {{"--noise", "-1"}, {"--noise", "-1"}},
        {{"--fault", "stray"}, {"--fault", "stray"}},
        {{"--fault", "truncate=2"}, {"--fault", "truncate=2"}},
        {{"--fault", "silence=-1"}, {"--fault", "silence=-1"}},
        {{"--circuit", "rc-lowpass"}, {"--circuit", "rc-lowpass", "rlc-bandpass:F0,Q"}},
        {{"--circuit", "rlc-bandpass:1000"}, {"--circuit", "rlc-bandpass:1000"}},
        {{"--seed", "-1"}, {"--seed", "-1"}},
        {{"--seed", "4294967296"}, {"--seed", "4294967296"}},
    };
    for (const Case& c : cases) {
        const SimCommandLine got = Parse(c.args);
        const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_FALSE(got.serve) << shown;
        EXPECT_EQ(got.exitStatus, 2) << shown;
        // A refusal leaves `output` empty: that field carries the help text, and the message
        // belongs in `error`.
        EXPECT_TRUE(got.output.empty()) << shown;
        // The hint is expected in each of these messages; the missing-home error below is matched
        // whole and has none.
        EXPECT_NE(got.error.find("(try --help)"), std::string::npos) << got.error;
        for (const std::string& part : c.saying) {
            EXPECT_NE(got.error.find(part), std::string::npos) << shown << ": " << got.error;
        }
    }
}

// Null stands for an unset environment variable. With neither folder there is nothing to build the
// default ports folder from, so even an empty command line fails, while an explicit folder makes
// both unnecessary.
TEST(SimCommandLineTest, WithoutAHomeTheFolderMustBeGiven) {
    const SimCommandLine got = ParseSimCommandLine({}, nullptr, nullptr);
    EXPECT_FALSE(got.serve);
    EXPECT_EQ(got.exitStatus, 2);
    EXPECT_EQ(got.error, "no HOME: give --ports-dir");
    EXPECT_TRUE(ParseSimCommandLine({"--ports-dir", "/p"}, nullptr, nullptr).serve);
}

// The help is the program's own text, and every option it lists is one the
// program takes.
TEST(SimCommandLineTest, HelpListsExactlyTheOptionsThatWork) {
    // A valid option before the flag must not start the board: help ends the run with status 0.
    for (const char* flag : {"--help", "-h"}) {
        const SimCommandLine help = Parse({"--seed", "3", flag});
        EXPECT_FALSE(help.serve);
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.output, SimUsage());
        EXPECT_TRUE(help.error.empty());
    }
    const std::string usage = SimUsage();
    // A backward search from position 0 can match only at the very start, so this checks the first
    // line.
    EXPECT_EQ(usage.rfind("Usage: varnel-sim [options]\n", 0), 0u);

    // A value each option takes.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"--port", "COM9"},
        {"--ports-dir", "/p"},
        {"--record", "r"},
        {"--pace-baud", "9600"},
        {"--points", "4096"},
        {"--replay", "c.sr"},
        {"--gen1", "sine"},
        {"--gen2", "x,50,1"},
        {"--fault", "truncate"},
        {"--seed", "9"},
        {"--circuit", "rc-highpass:100"},
        {"--input1", "sine,50,3"},
        {"--input2", "dc,1,0.5,0.2"},
        {"--noise", "40"},
    };
    // Matches a line indented by exactly two spaces that opens with a long option. The name ends
    // at the first character outside the set, such as a space or `=`; continuation lines indented
    // further are passed over.
    const std::regex listed(R"(\n  (--[a-z0-9-]+))");
    int seen = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), listed);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        // Help leaves `serve` false, so it would fail the check below.
        if (name == "--help") continue;
        ++seen;
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto& v) { return v.first == name; });
        // Fatal, because the iterator is dereferenced next.
        ASSERT_NE(value, values.end()) << name << " is in the help but not in this test";
        const SimCommandLine got = Parse({name, value->second});
        EXPECT_TRUE(got.serve) << name << ": " << got.error;
    }
    // The loop shows that each listed option has a value here; the equal count catches the
    // reverse, an entry in `values` that the help doesn't list.
    EXPECT_EQ(seen, static_cast<int>(values.size()));
}

// As the program: the error goes to standard error with the program's name,
// and the status is 2.
TEST(SimCommandLineTest, TheProgramRefusesABadOptionWithStatusTwo) {
    // mkdtemp writes the folder's final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/varnel-sim-args-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string err = std::string(pattern) + "/stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Redirected before the exec, as the new program inherits the open descriptor. Statuses 99
        // and 98 tell a failed redirect or exec from the expected 2, and _Exit keeps the child
        // from running the test program's exit handlers or flushing its copied buffers.
        if (!std::freopen(err.c_str(), "w", stderr)) std::_Exit(99);
        ::execl(VARNEL_SIM_PATH, VARNEL_SIM_PATH, "--points", "12", static_cast<char*>(nullptr));
        std::_Exit(98);
    }
    // The child must have ended before its file is read, or the message might not be there yet.
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    // The exit status has a meaning only after a normal exit, not after a signal.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("varnel-sim: --points", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("12"), std::string::npos) << text.str();
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(err.c_str());
    ::rmdir(pattern);
}

}  // namespace
}  // namespace Varnel::Sim
