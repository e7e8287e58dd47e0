/*
 * Feeds lines to a session and compares its answers, its error queue and what it asked of a fake
 * target, which notes each request as text. No sockets, threads or sleeping are involved: a line
 * is added, Run works through what is pending at a time given by the caller, and new frames appear
 * when the test shows them. An answer that is still empty can therefore mean that the session
 * waits for a frame, a pause or the time limit, and a later Run carries on from there.
 */
#include "remote/ScpiSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "Version.h"
#include "remote/FakeRemoteTarget.h"
#include "support/LocaleSupport.h"

namespace Varnel {
namespace {

using Clock = ScpiSession::Clock;
// M_PI is not standard: the Windows build of these tests does not have it.
constexpr double kPi = 3.14159265358979323846;
using Testing::FakeRemoteTarget;

// What the client reads back after one line, and the codes of the error
// queue, read the way a client reads them (SYST:ERR? until it says 0).
struct Exchange {
    std::string answer;
    std::vector<int> errors;
};

// Adds a line and runs it at once. An empty result means either that the line has no answer or
// that it is still waiting; Busy tells the two apart. The default time is the clock's zero, so
// calls without a time all happen at the same moment and no wait can run out.
std::string Send(ScpiSession& session, const std::string& line, Clock::time_point now = {}) {
    std::string out;
    session.AddLine(line);
    session.Run(now, out);
    return out;
}

// Reading an error takes it off the queue, so asking until the code is 0 empties it; the 100
// rounds keep a queue that never empties from hanging the test. Call it only when the session
// isn't waiting: the query would queue behind the wait, and stoi throws on the empty answer.
std::vector<int> DrainErrors(ScpiSession& session) {
    std::vector<int> codes;
    for (int i = 0; i < 100; ++i) {
        const std::string e = Send(session, "SYST:ERR?");
        // Reads the leading number and stops at the comma, so "-113,..." gives -113.
        const int code = std::stoi(e);
        if (code == 0) {
            EXPECT_EQ(e, "0,\"No error\"\n");
            break;
        }
        codes.push_back(code);
    }
    return codes;
}

// The answer is kept before the errors are read, since reading them sends further lines through
// the same session.
Exchange Talk(ScpiSession& session, const std::string& line) {
    Exchange x;
    x.answer = Send(session, line);
    x.errors = DrainErrors(session);
    return x;
}

std::string Joined(const std::vector<std::string>& calls) {
    std::string s;
    for (const std::string& c : calls) s += (s.empty() ? "" : ", ") + c;
    return s;
}

struct CommandCase {
    const char* line;
    const char* answer;       // without its newline; "" for none
    std::vector<int> errors;  // in the order the queue gives them
    const char* calls;        // what the window was asked to do
    bool portOpen = true;
    const char* applyRefusal = "";
};

// Each row gives a line and its full effect. An error in carrying out a command lets the rest of
// its line go on, as in "CHAN1:SCAL 9;SCAL?", while a syntax error ends it, as in
// "*RST;;CHAN1:SCAL 0.4". With the port closed a scale is still set in the window and -221 noted,
// whereas SINGle and AUT ask the window for nothing.
TEST(ScpiSession, RunsEachCommandThroughTheTarget) {
    const std::string idn = std::string("Dellmark,Varnel,0,") + VARNEL_VERSION;
    // The table keeps plain pointers into these two strings, so they must live as long as it does.
    const std::string chained = idn + ";4.8;10";
    // Choosing by ratio matters at 0.3: it is midway between 0.4 and 0.2, but 0.4/0.3 is 1.33 and
    // 0.3/0.2 is 1.5, so step 6 (0.4) wins. For 0.25 the ratios are 1.6 and 1.25, giving step 7.
    // Levels go from volts to counts: 1.2 / 48 * 4096 is 102.4, sent as 102, and the 50 counts the
    // fake starts with read back as 0.5859375. Amplitudes are in hundredths of a volt, so 1.25
    // becomes 125.
    const CommandCase cases[] = {
        {"*IDN?", idn.c_str(), {}, ""},
        {"*idn?", idn.c_str(), {}, ""},
        {"*IDN", "", {-113}, ""},
        {"*IDN? 1", "", {-108}, ""},
        {"*RST", "", {}, "defaults"},
        {"*OPC?", "1", {}, ""},
        {"*TST?", "0", {}, ""},
        {"SYST:VERS?", "1999.0", {}, ""},
        {"SYST:ERR:COUN?", "0", {}, ""},
        // Channels: the nearest step of the selector, by ratio.
        {"CHAN1:SCAL 0.4", "", {}, "scale 0 6"},
        {"CHANnel2:SCALe 4.8", "", {}, "scale 1 0"},
        {"chan1:scal 0.3", "", {}, "scale 0 6"},
        {"CHAN2:SCAL 0.25", "", {}, "scale 1 7"},
        {"CHAN1:SCAL 2e0", "", {}, "scale 0 3"},
        {"CHAN1:SCAL 1.9", "", {}, "scale 0 4"},
        {"CHAN1:SCAL 0.1", "", {-222}, ""},
        {"CHAN1:SCAL 5", "", {-222}, ""},
        {"CHAN1:SCAL abc", "", {-104}, ""},
        {"CHAN1:SCAL 0,4", "", {-108}, ""},
        {"CHAN1:SCAL", "", {-109}, ""},
        {"CHAN3:SCAL 1", "", {-114}, ""},
        {"CHAN0:SCAL?", "", {-114}, ""},
        {"CHAN1:SCAL?", "4.8", {}, ""},
        {"CHAN:SCAL?", "4.8", {}, ""},
        {"CHAN1:SCAL 0.4", "", {-221}, "scale 0 6", false},
        {"CHAN1:PROB 1", "", {}, "probe 0 1"},
        {"CHAN2:PROB 10", "", {}, "probe 1 0"},
        {"CHAN1:PROB 5", "", {-222}, ""},
        {"CHAN1:PROB?", "10", {}, ""},
        {"CHAN2:DISP OFF", "", {}, "display 1 0"},
        {"CHAN2:DISPLAY 1", "", {}, "display 1 1"},
        {"CHAN2:DISP?", "1", {}, ""},
        {"CHAN1:DISP maybe", "", {-224}, ""},
        // Time base: the sweep selector's entries after X-Y.
        {"TIM:SCAL 1e-3", "", {}, "sweep 3"},
        {"TIMebase:SCALe 62.5e-6", "", {}, "sweep 1"},
        {"TIM:SCAL 0.016", "", {}, "sweep 5"},
        {"TIM:SCAL 3e-4", "", {}, "sweep 2"},
        {"TIM:SCAL 1", "", {-222}, ""},
        {"TIM:SCAL?", "0.001", {}, ""},
        // Trigger.
        {"TRIG:SOUR CHAN2", "", {}, "source 1"},
        {"TRIG:SOUR channel1", "", {}, "source 0"},
        {"TRIG:SOUR CHAN3", "", {-224}, ""},
        {"TRIG:SOUR?", "CHAN1", {}, ""},
        {"TRIG:SLOP NEG", "", {}, "slope 1"},
        {"TRIGGER:SLOPE POSITIVE", "", {}, "slope 0"},
        {"TRIG:SLOP UP", "", {-224}, ""},
        {"TRIG:SLOP?", "POS", {}, ""},
        // 4.8 V/div on channel 1: 4096 counts in 48 V.
        {"TRIG:LEV 1.2", "", {}, "level 102"},
        {"TRIG:LEV -23.4375", "", {}, "level -2000"},
        {"TRIG:LEV 30", "", {-222}, ""},
        {"TRIG:LEV?", "0.5859375", {}, ""},
        {"TRIG:POS 4000", "", {}, "position 4000"},
        {"TRIG:POS 4001", "", {-222}, ""},
        {"TRIG:POS?", "50", {}, ""},
        // Generators: the fields only, until APPLy presses Set.
        {"SOUR1:FUNC SIN", "", {}, "wave 0 1"},
        {"SOURce2:FUNCtion sq10", "", {}, "wave 1 7"},
        {"SOUR1:FUNC SAWRISE", "", {}, "wave 0 3"},
        {"SOUR1:FUNC SAW", "", {-224}, ""},
        {"SOUR2:FUNC?", "OFF", {}, ""},
        {"SOUR1:FREQ 2500.5", "", {}, "freq 0 2500.5"},
        {"SOUR2:FREQ 4e4", "", {}, "freq 1 40000"},
        {"SOUR1:FREQ 0.5", "", {-222}, ""},
        {"SOUR1:FREQ?", "1000", {}, ""},
        {"SOUR2:VOLT 1.25", "", {}, "ampl 1 125"},
        {"SOUR2:VOLT 2", "", {-222}, ""},
        {"SOUR1:VOLT?", "0.5", {}, ""},
        {"SOUR1:APPL", "", {}, "apply 0"},
        {"SOUR2:APPLY", "", {-221}, "apply 1", false, "serial port not open"},
        // Run/Stop, Single and Autoset: the window's own controls.
        {"RUN", "", {}, "run"},
        {"STOP", "", {}, "stop"},
        {"SING", "", {}, "single"},
        {"AUToscale", "", {}, "autoscale"},
        {"TRIG:STAT?", "TD", {}, ""},
        {"SINGle", "", {-221}, "", false},
        {"AUT", "", {-221}, "", false},
        {"RUN 1", "", {-108}, ""},
        // Unknown headers.
        {"FOO:BAR 1", "", {-113}, ""},
        {"MEAS:VPP", "", {-113}, ""},
        {"SOUR1:APPL?", "", {-113}, ""},
        // Chains: answers joined by ';', the path carried over.
        {"CHAN1:SCAL 0.4;PROB 1;:TRIG:SOUR CHAN2", "", {}, "scale 0 6, probe 0 1, source 1"},
        {"*IDN?;CHAN1:SCAL?;PROB?", chained.c_str(), {}, ""},
        {"CHAN1:SCAL 9;SCAL?", "4.8", {-222}, ""},
        {"*RST;;CHAN1:SCAL 0.4", "", {-102}, "defaults"},
    };
    for (const CommandCase& c : cases) {
        // A new target and session for each row, so no calls, errors or settings are left from the
        // row before. The target comes first because the session goes on using it and must be
        // destroyed before it.
        FakeRemoteTarget target;
        target.portOpen = c.portOpen;
        target.applyRefusal = c.applyRefusal;
        ScpiSession session(target);
        const Exchange x = Talk(session, c.line);
        EXPECT_EQ(x.answer, *c.answer ? std::string(c.answer) + "\n" : "") << c.line;
        EXPECT_EQ(x.errors, c.errors) << c.line;
        EXPECT_EQ(Joined(target.calls), c.calls) << c.line;
    }
}

// A window without run control refuses its commands as undefined headers.
TEST(ScpiSession, RunControlOfAWindowWithoutItIsAnUndefinedHeader) {
    for (const char* line : {"RUN", "STOP", "SING", "AUT", "TRIG:STAT?"}) {
        FakeRemoteTarget target;
        target.runControl = false;
        // The trigger's state is emptied separately, as TRIG:STAT? belongs to the refused commands
        // as well.
        target.triggerStatus.reset();
        ScpiSession session(target);
        const Exchange x = Talk(session, line);
        EXPECT_EQ(x.answer, "") << line;
        EXPECT_EQ(x.errors, std::vector<int>{-113}) << line;
        EXPECT_TRUE(target.calls.empty()) << line;
    }
}

TEST(ScpiSession, ErrorQueueIsBoundedAndClearedByCls) {
    FakeRemoteTarget target;
    ScpiSession session(target);
    // More errors than the queue holds. The oldest are kept, and the last place goes to -350,
    // which tells the client that later ones were lost; the count stays at the capacity and
    // doesn't grow by the mark.
    for (int i = 0; i < 50; ++i) Send(session, "NOPE");
    EXPECT_EQ(Send(session, "SYST:ERR:COUN?"), std::to_string(ScpiErrorQueue::kCapacity) + "\n");
    std::vector<int> codes = DrainErrors(session);
    ASSERT_EQ(codes.size(), ScpiErrorQueue::kCapacity);
    EXPECT_EQ(codes.back(), -350);
    EXPECT_EQ(codes.front(), -113);

    Send(session, "NOPE");
    EXPECT_EQ(Send(session, "SYST:ERR?"), "-113,\"Undefined header;NOPE\"\n");
    Send(session, "NOPE");
    Send(session, "*CLS");
    EXPECT_EQ(Send(session, "SYST:ERR?"), "0,\"No error\"\n");
}

// Follows the errors into the IEEE 488.2 registers. Reading *ESR? clears that register but leaves
// the error queue alone, which is why the errors of the first two lines are still there to be
// drained at the end.
TEST(ScpiSession, StatusRegistersFollowTheErrors) {
    FakeRemoteTarget target;
    ScpiSession session(target);
    EXPECT_EQ(Send(session, "*ESR?"), "0\n");
    Send(session, "NOPE");          // command error: bit 5
    Send(session, "CHAN1:SCAL 9");  // execution error: bit 4
    Send(session, "*ESE 32;*SRE 32");
    // 4 says that the error queue isn't empty. 32 says that an event let through by *ESE 32, here
    // the command error, has happened. 64 is the summary, set because *SRE 32 lets that 32
    // through.
    EXPECT_EQ(Send(session, "*STB?"), std::to_string(4 + 32 + 64) + "\n");
    // Bits 5 and 4 together: 32 + 16. The mask set by *ESE doesn't hide bit 4 from this query.
    EXPECT_EQ(Send(session, "*ESR?"), "48\n");
    EXPECT_EQ(Send(session, "*ESR?"), "0\n");
    EXPECT_EQ(Send(session, "*ESE?;*SRE?"), "32;32\n");
    Send(session, "*OPC");
    EXPECT_EQ(Send(session, "*ESR?"), "1\n");
    // The register has eight bits, so 256 is the first value out of range and adds the second -222
    // below.
    Send(session, "*ESE 256");
    EXPECT_EQ(DrainErrors(session), (std::vector<int>{-113, -222, -222}));
}

TEST(ScpiSession, HelpListsEveryCommand) {
    FakeRemoteTarget target;
    ScpiSession session(target);
    const std::string help = Send(session, "SYST:HELP?");
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.back(), '\n');
    EXPECT_EQ(help.find('\n'), help.size() - 1) << "one line";
    for (const char* h : {"*IDN?", "*RST", "CHANnel<n>:SCALe", "CHANnel<n>:SCALe?", "TRIGger:LEVel",
                          "SOURce<n>:APPLy", "MEASure:VPP?", "WAVeform:DATA?", "SYSTem:ERRor?"}) {
        // Commas are put around both the list and the name so that only a whole entry matches;
        // otherwise the query CHANnel<n>:SCALe? would pass for the command CHANnel<n>:SCALe.
        EXPECT_NE(("," + help.substr(0, help.size() - 1) + ",").find(std::string(",") + h + ","),
                  std::string::npos)
            << h;
    }
}

// A 1 kHz sine of 1000 counts peak around +200 counts, 100 samples a period
// (10 us apart), so that samples land on both peaks, plus a square on channel 2.
DecodedFrame SineFrame(std::size_t points = 4000) {
    // 100 samples of 10 us make a period of 1 ms. Samples 25 and 75 of each period fall on the
    // peaks, 1200 and -800 counts, so channel 1 spans 2000 counts or 4 V. Channel 2 is high for 25
    // samples of 100, a duty of 25 percent, and spans 1000 counts of 1 mV, or 1 V.
    DecodedFrame f;
    f.header.SetMagic(FrameHeader::kMagic);
    f.header.SetPoints(static_cast<std::uint32_t>(points));
    f.header.SetSampleInterval(10);
    f.header.SetUvPerCnt1(2000);  // 2 mV a count
    f.header.SetUvPerCnt2(1000);
    for (std::size_t i = 0; i < points; ++i) {
        const double phase = 2.0 * kPi * double(i % 100) / 100.0;
        f.channel1.push_back(static_cast<std::int16_t>(std::lround(200 + 1000 * std::sin(phase))));
        f.channel2.push_back(static_cast<std::int16_t>(i % 100 < 25 ? 500 : -500));
    }
    return f;
}

struct MeasureCase {
    const char* line;
    double expected;
    double tolerance;
};

// The expected figures come from the sine's formula and not from the samples: for the RMS, the
// root of 200² + 1000²/2 is about 734.8 counts, or 1.47 V. The peaks are hit exactly and get a
// tight tolerance; averages and timings get a wider one.
TEST(ScpiSession, MeasuresTheNextFrame) {
    const MeasureCase cases[] = {
        {"MEAS:VPP? CHAN1", 2000 * 0.002, 1e-9},
        {"MEAS:VPP?", 2000 * 0.002, 1e-9},
        {"MEAS:VMAX? CHAN1", 1200 * 0.002, 1e-9},
        {"MEAS:VMIN? CHAN1", -800 * 0.002, 1e-9},
        {"MEASure:VAVerage? CHAN1", 200 * 0.002, 1e-3},
        {"MEAS:VRMS? CHAN1", std::sqrt(200.0 * 200.0 + 1000.0 * 1000.0 / 2) * 0.002, 1e-3},
        {"MEAS:FREQ? CHAN1", 1000.0, 0.1},
        {"MEAS:PER? CHAN1", 1e-3, 1e-7},
        {"MEAS:VPP? CHAN2", 1.0, 1e-9},
        {"MEAS:DUTY? CHAN2", 25.0, 0.5},
        {"MEAS:FREQ? CHAN2", 1000.0, 0.1},
    };
    for (const MeasureCase& c : cases) {
        FakeRemoteTarget target;
        target.ShowFrame(SineFrame());
        ScpiSession session(target);
        // The frame on screen is older than the query: it waits for the next.
        EXPECT_EQ(Send(session, c.line), "") << c.line;
        EXPECT_TRUE(session.Busy());
        target.ShowFrame(SineFrame());
        std::string out;
        // The time hasn't moved since the query, so only the new frame can have ended the wait.
        session.Run({}, out);
        ASSERT_FALSE(out.empty()) << c.line;
        EXPECT_NEAR(std::stod(out), c.expected, c.tolerance) << c.line << " -> " << out;
        EXPECT_FALSE(session.Busy());
        EXPECT_TRUE(DrainErrors(session).empty()) << c.line;
    }
}

TEST(ScpiSession, FiguresThatCannotBeMeasuredSayWhy) {
    struct Case {
        const char* line;
        bool portOpen;
        bool hold;
        bool withFrame;
        bool clip;
        std::vector<int> errors;
        bool value;  // an answer other than 9.91E37
    };
    // In these rows nothing waits: Hold or a closed port makes the session use the frame it has,
    // or say that there is none. With the port closed an old frame is still measured, but -230
    // goes with the figure to mark it as stale.
    const Case cases[] = {
        // Under Hold the frame on screen is the one to measure, at once.
        {"MEAS:VPP? CHAN1", true, true, true, false, {}, true},
        {"MEAS:VPP? CHAN1", true, true, false, false, {-230}, false},
        {"MEAS:VPP? CHAN1", false, false, true, false, {-230}, true},
        {"MEAS:VPP? CHAN1", false, false, false, false, {-230}, false},
        {"MEAS:VPP? CHAN1", true, true, true, true, {-221}, false},
        {"MEAS:FREQ? CHAN1", true, true, true, true, {}, true},
        {"MEAS:RIS? CHAN3", true, true, true, false, {-224}, false},
        {"MEAS:VPP? CHAN1,CHAN2", true, true, true, false, {-108}, false},
    };
    for (const Case& c : cases) {
        FakeRemoteTarget target;
        target.portOpen = c.portOpen;
        target.hold = c.hold;
        if (c.withFrame) {
            DecodedFrame f = SineFrame();
            // 2047 is the top of a signed 12-bit sample, so the true peak may lie higher. The
            // amplitude is then refused with -221, while the frequency can still be measured.
            if (c.clip) f.channel1[10] = 2047;
            target.ShowFrame(f);
        }
        ScpiSession session(target);
        const Exchange x = Talk(session, c.line);
        EXPECT_EQ(x.errors, c.errors) << c.line;
        // A wrong parameter gives no answer at all. A figure that can't be measured still gives
        // 9.91E+37, so a client that goes on to read gets a line instead of a timeout.
        if (c.errors == std::vector<int>{-224} || c.errors == std::vector<int>{-108}) {
            EXPECT_EQ(x.answer, "") << c.line;
        } else if (c.value) {
            EXPECT_NE(x.answer, "9.91E+37\n") << c.line;
            EXPECT_FALSE(x.answer.empty()) << c.line;
        } else {
            EXPECT_EQ(x.answer, "9.91E+37\n") << c.line;
        }
    }
}

// The queries of one line must agree with each other, so they share the one frame shown after it
// was sent, the number of points included.
TEST(ScpiSession, OneLineMeasuresOneFrame) {
    FakeRemoteTarget target;
    ScpiSession session(target);
    EXPECT_EQ(Send(session, "MEAS:VPP? CHAN1;VPP? CHAN2;:WAV:POIN?"), "");
    target.ShowFrame(SineFrame());
    std::string out;
    session.Run({}, out);
    EXPECT_EQ(out, "4;1;4000\n");
    // The next line waits for a frame of its own.
    EXPECT_EQ(Send(session, "MEAS:VPP? CHAN1"), "");
    target.ShowFrame(SineFrame(200));
    // Run appends to the text it is given, so the first line's answer is still in front of the new
    // one.
    session.Run({}, out);
    EXPECT_EQ(out, "4;1;4000\n4\n");
}

// Moves the time by hand to both sides of the limit. The frame shown before the query is too old
// to end the wait, but it is measured once the limit is reached.
TEST(ScpiSession, AWaitEndsWithTheLastFrameAfterTheLimit) {
    FakeRemoteTarget target;
    target.ShowFrame(SineFrame());
    ScpiSession session(target);
    const Clock::time_point start{};
    // *IDN? could answer at once, but a line's answers leave together, so nothing comes out while
    // the measurement waits.
    EXPECT_EQ(Send(session, "*IDN?;MEAS:VPP?;*OPC?", start), "");
    std::string out;
    session.Run(start + ScpiSession::kWaitLimit - std::chrono::milliseconds(1), out);
    EXPECT_EQ(out, "");
    // A line sent meanwhile waits its turn behind the one that waits.
    session.AddLine("SYST:ERR?");
    // The limit itself already counts as over. This one Run measures the old frame, finishes the
    // waiting line with the 1 of *OPC?, and then takes the queued SYST:ERR?, which finds the -230
    // just noted.
    session.Run(start + ScpiSession::kWaitLimit, out);
    EXPECT_EQ(out, "Dellmark,Varnel,0," VARNEL_VERSION
                   ";4;1\n"
                   "-230,\"Data corrupt or stale;MEAS:VPP? CHAN1: no new frame within 5 s, the "
                   "last one measured\"\n");
}

TEST(ScpiSession, OperationCompleteWaitsForTheGeneratorsPause) {
    FakeRemoteTarget target;
    ScpiSession session(target);
    target.settling = true;
    EXPECT_EQ(Send(session, "SOUR1:APPL;*WAI;*OPC?"), "");
    std::string out;
    // Run may be called as often as one likes during the pause; the line stays where it stopped.
    session.Run({}, out);
    EXPECT_EQ(out, "");
    target.settling = false;
    session.Run({}, out);
    EXPECT_EQ(out, "1\n");
    // Noted once although the line took three runs: commands that were carried out before the wait
    // must not be repeated after it.
    EXPECT_EQ(Joined(target.calls), "apply 0");
}

// The block's bytes are float32 little-endian volts: decoded here by hand,
// as PyVISA decodes them, and compared with each sample times its volts.
TEST(ScpiSession, SendsTheWaveformAsABlockOrAsText) {
    // The two sizes give lengths with different numbers of digits: 128 points are 512 bytes, so
    // the head is #3512, and 32768 points are 131072 bytes, with the head #6131072.
    for (std::size_t points : {std::size_t{128}, std::size_t{32768}}) {
        FakeRemoteTarget target;
        // Under Hold the frame on screen is used at once, so one Send brings the whole answer.
        target.hold = true;
        const DecodedFrame frame = SineFrame(points);
        target.ShowFrame(frame);
        ScpiSession session(target);
        EXPECT_EQ(Send(session, "WAV:POIN?;XINC?;SOUR?;FORM?"),
                  std::to_string(points) + ";1e-05;CHAN1;ASC\n");

        const std::string block = Send(session, "WAV:FORM REAL;SOUR CHAN2;DATA?");
        const std::string length = std::to_string(points * 4);
        const std::string head = "#" + std::to_string(length.size()) + length;
        // The length in the head counts the data only; the newline that ends the answer comes on
        // top. Data bytes may themselves be newlines, so a client has to go by the length.
        ASSERT_EQ(block.size(), head.size() + points * 4 + 1);
        EXPECT_EQ(block.substr(0, head.size()), head);
        EXPECT_EQ(block.back(), '\n');
        for (std::size_t i = 0; i < points; ++i) {
            // Built up by shifting from the lowest byte, so the check gives the same result
            // whatever the byte order of the machine it runs on.
            std::uint32_t bits = 0;
            for (int b = 0; b < 4; ++b)
                bits |= std::uint32_t(static_cast<unsigned char>(block[head.size() + 4 * i + b]))
                        << (8 * b);
            float volts;
            std::memcpy(&volts, &bits, 4);
            // Exact equality is meant: volts are worked out as a double and rounded to float once,
            // and the four bytes carry that float unchanged.
            ASSERT_EQ(volts, static_cast<float>(frame.channel2[i] * 0.001)) << i;
        }

        // Format and source stay set from one line to the next, so both have to be changed back
        // here.
        const std::string text = Send(session, "WAV:FORM ASCII;SOUR CHAN1;DATA?");
        ASSERT_EQ(text.back(), '\n');
        std::vector<float> values;
        std::size_t at = 0;
        while (at < text.size() - 1) {
            // No comma follows the last value, so find gives npos and the smaller position, that
            // of the newline, ends the number and then the loop.
            const std::size_t comma = std::min(text.find(',', at), text.size() - 1);
            values.push_back(std::stof(text.substr(at, comma - at)));
            at = comma + 1;
        }
        ASSERT_EQ(values.size(), points);
        for (std::size_t i = 0; i < points; ++i)
            ASSERT_EQ(values[i], static_cast<float>(frame.channel1[i] * 0.002)) << i;
        EXPECT_TRUE(DrainErrors(session).empty());
    }
}

TEST(ScpiSession, WaveformWithoutAFrameIsAnEmptyBlock) {
    FakeRemoteTarget target;
    target.portOpen = false;
    ScpiSession session(target);
    const Exchange x = Talk(session, "WAV:FORM REAL;DATA?;POIN?");
    // The block is "#10": one digit of length, the length 0, and no data. A client that reads
    // blocks can still take it apart. The 0 after the semicolon is the number of points, and both
    // queries note a -230 of their own.
    EXPECT_EQ(x.answer, "#10;0\n");
    EXPECT_EQ(x.errors, (std::vector<int>{-230, -230}));
}

// The splitter's refusals take a place in the queue among the lines, so their error is noted in
// the order the client sent things. Lines over the limit are turned away by AddLine itself, before
// Run is called.
TEST(ScpiSession, RefusedLinesAndFloodsAreNotedInTurn) {
    FakeRemoteTarget target;
    target.hold = true;
    ScpiSession session(target);
    session.AddLine("CHAN1:SCAL 0.4");
    session.AddRefusal(-223, "line over 65536 bytes");
    for (std::size_t i = 0; i < ScpiSession::kMaxPendingLines + 10; ++i) session.AddLine("*OPC");
    std::string out;
    session.Run({}, out);
    EXPECT_EQ(out, "");
    // The first line was already queued when the flood came, and it is still carried out.
    EXPECT_EQ(Joined(target.calls), "scale 0 6");
    const std::vector<int> errors = DrainErrors(session);
    ASSERT_FALSE(errors.empty());
    // The flood was refused as it came, before the refusal's turn.
    EXPECT_EQ(errors.front(), -363);
    EXPECT_EQ(errors.back(), -223);
}

// The line is stopped halfway, with its scale command still to come. Once the client has left,
// neither that command nor the answer may appear, even though a frame arrives that would have
// ended the wait.
TEST(ScpiSession, ForgetsTheLinesOfAClientThatLeft) {
    FakeRemoteTarget target;
    target.ShowFrame(SineFrame());
    ScpiSession session(target);
    EXPECT_EQ(Send(session, "MEAS:VPP?;:CHAN1:SCAL 0.4"), "");
    session.ForgetLines();
    EXPECT_FALSE(session.Busy());
    target.ShowFrame(SineFrame());
    std::string out;
    session.Run({}, out);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(target.calls.empty());
    // The session itself stays usable, so the next client's first line is answered as usual.
    EXPECT_EQ(Send(session, "*OPC?"), "1\n");
}

TEST(ScpiSession, AnswersWithAFullStopInEveryLocale) {
    Testing::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active())
        << "no locale with a decimal comma (scripts/install-deps test makes de_DE.UTF-8)";
    FakeRemoteTarget target;
    target.hold = true;
    target.ShowFrame(SineFrame());
    ScpiSession session(target);
    // Goes through reading and writing in one line: 0.25e-3 has to be read with its full stop
    // under a locale that expects a comma, and the three answers must be written with one, as a
    // comma would look like a separator to the client.
    EXPECT_EQ(Send(session, "TRIG:LEV?;:TIM:SCAL 0.25e-3;SCAL?;:MEAS:PER?"),
              "0.5859375;0.00025;0.001\n");
}

}  // namespace
}  // namespace Varnel
