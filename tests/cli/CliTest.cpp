// varnel-cli run as a program against the simulated board on a pseudo-terminal,
// with its own settings folder, the way a user runs it beside the app.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BoardSim.h"
#include "Version.h"
#include "analysis/Measurements.h"
#include "capture/CaptureFile.h"
#include "capture/SampleCsv.h"
#include "capture/SampleCsvReader.h"
#include "capture/SigrokSession.h"
#include "capture/WavFile.h"
#include "response/ResponseCsv.h"
#include "serial/SerialPort.h"
#include "settings/AtomicFile.h"
#include "support/CsvSupport.h"

namespace Varnel {
namespace {

namespace fs = std::filesystem;

// StartBoard and FramesTheBoardSent must use the same seed, or the frames rebuilt here would
// differ from the ones the tool received.
constexpr std::uint32_t kSeed = 7;

// What one finished run of the tool left behind: its exit status and everything it wrote to its
// two output streams.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test its own temporary folder, with the ports folder, the captured output and the
// files it writes. The board runs inside the test process while varnel-cli runs as a child, and
// the two meet at the port's link in m_portsDir.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/varnel-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // This must stay in step with Spawn, which points XDG_CONFIG_HOME at the config folder two
        // levels above.
        m_portsDir = m_dir / "config" / "Varnel" / "ports";
    }
    void TearDown() override {
        // The board goes first, while the folder holding its port link still exists. Removal then
        // takes an error code, so a leftover file cannot throw out of the teardown.
        m_sim.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // A board on COM215 in this test's own ports folder, where the tool finds
    // it through XDG_CONFIG_HOME as the app would.
    Sim::BoardSim& StartBoard(std::vector<Sim::Fault> faults = {},
                              std::array<Sim::GeneratorSetting, 2> generators = {},
                              std::string replay = {}, long paceBaud = 0,
                              std::array<std::optional<Sim::InputSignal>, 2> inputs = {}) {
        Sim::SimOptions options;
        options.paceBaud = paceBaud;
        options.generators = generators;
        options.inputs = inputs;
        options.replayPath = std::move(replay);
        options.portName = "COM215";
        options.portsDir = m_portsDir.string();
        options.seed = kSeed;
        options.faults = std::move(faults);
        // The new board is constructed before the assignment destroys an old one. Tests that start
        // a second board therefore call m_sim.reset() first, so that two never hold COM215 at
        // once.
        m_sim = std::make_unique<Sim::BoardSim>(options);
        std::string error;
        // EXPECT is used because the fatal ASSERT form cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(m_sim->Open(error)) << error;
        m_sim->Start();
        return *m_sim;
    }

    // Runs varnel-cli to the end with the given arguments; output and errors
    // go through files so that neither can fill a pipe and stall it.
    CliRun RunCli(const std::vector<std::string>& args) {
        // The output files have the same names in every run, so a run's text must be read before
        // the next one starts. That is done here, once the child has ended.
        const pid_t pid = Spawn(args);
        CliRun run;
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        // A tool killed by a signal reports 128 plus its number, as a shell would: SIGSEGV, 11,
        // gives 139. A crash can therefore never look like one of the small statuses the tests
        // expect.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        run.out = ReadWholeFile(m_dir / "stdout").value_or("");
        run.err = ReadWholeFile(m_dir / "stderr").value_or("");
        return run;
    }

    // Runs the tool, interrupts it as Ctrl+C would once the board has
    // answered a few requests, and gives its exit status (-1: it did not exit).
    int RunUntilInterrupted(const std::vector<std::string>& args, const Sim::BoardSim& board) {
        const pid_t pid = Spawn(args);
        // Waits in steps of 5 ms for at most 10 seconds. Seeing the fourth request means the three
        // before it are behind, so the callers can expect three whole results in the file.
        for (int i = 0; i < 2000 && board.FrameRequests() < 4; ++i) ::usleep(5000);
        EXPECT_GE(board.FrameRequests(), 4);
        ::kill(pid, SIGINT);
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        // Unlike RunCli, death by signal is kept apart as -1: the tool has to catch SIGINT and
        // exit by itself to give 130.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // Starts the tool without waiting for it. The caller owns the process id and must pass it to
    // waitpid, or the ended child stays behind as a zombie.
    pid_t Spawn(const std::vector<std::string>& args) {
        const std::string config = (m_dir / "config").string();
        const std::string out = (m_dir / "stdout").string();
        const std::string err = (m_dir / "stderr").string();
        const pid_t pid = ::fork();
        // What happens in this branch changes the child alone, so the test process keeps its own
        // environment and output streams.
        if (pid == 0) {
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            if (!std::freopen(out.c_str(), "w", stdout) ||
                !std::freopen(err.c_str(), "w", stderr)) {
                // _Exit leaves without running exit handlers or flushing buffers copied from the
                // test process, which could print its output twice. Status 99 means the
                // redirection failed; 98 below means the program could not be started.
                std::_Exit(99);
            }
            std::vector<char*> argv{const_cast<char*>(VARNEL_CLI_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the argument list by this null pointer.
            argv.push_back(nullptr);
            ::execv(VARNEL_CLI_PATH, argv.data());
            std::_Exit(98);
        }
        return pid;
    }

    // The frames the board built, in order: a fresh board with the same seed,
    // given every command the simulated one received. The first `unanswered`
    // requests built nothing (a silent board).
    std::vector<DecodedFrame> FramesTheBoardSent(int unanswered = 0) {
        // Call this after the board has stopped, so that the list of commands is complete, and
        // before m_sim is reset. The model is given the seed but not StartBoard's generators,
        // inputs or replay file, so its samples stand for a plain board.
        Sim::BoardModel model(kSeed);
        std::vector<DecodedFrame> frames;
        for (const std::string& command : m_sim->Received()) {
            // Settings are applied in the order they came, so each frame is built with the panel
            // that was in force when it was requested.
            if (command != "%z\r") {
                model.Apply(command);
                continue;
            }
            if (unanswered > 0) {
                --unanswered;
                continue;
            }
            // The raw bytes go through the same assembler a receiver would use, with a fresh one
            // for each frame, so the results can be compared with what the tool decoded.
            std::vector<std::uint8_t> bytes;
            model.BuildFrame(bytes);
            FrameAssembler assembler;
            EXPECT_EQ(assembler.Append(bytes.data(), bytes.size()),
                      FrameAssembler::Status::FrameReady);
            frames.emplace_back();
            assembler.TakeFrame(frames.back());
        }
        return frames;
    }

    fs::path m_dir;
    fs::path m_portsDir;
    // Destroying this ends the simulated board, so references returned by StartBoard are good only
    // until the next reset or start.
    std::unique_ptr<Sim::BoardSim> m_sim;
};

// Selectors can be given by label or by number. 3.2V is the third volts/div, hence %X2; 6 goes out
// as %Y6; 62.5 uSec/div comes right after X-Y, hence %H1.
TEST_F(CliTest, CaptureWritesTheFramesTheBoardSent) {
    Sim::BoardSim& board = StartBoard();
    const fs::path csv = m_dir / "capture.csv";
    const CliRun run =
        RunCli({"capture", "--port", "COM215", "--frames", "3", "--scale1", "3.2V", "--scale2", "6",
                "--sweep", "62.5 uSec/div", "--probe2", "1", "--out", csv.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    board.Stop();

    // The app's initialisation sequence for these settings.
    const std::vector<std::string> received = board.Received();
    // The size is asserted first because the range below takes five elements without looking.
    ASSERT_GE(received.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(received.begin(), received.begin() + 5),
              (std::vector<std::string>{"%X2\r", "%Y6\r", "%H1\r", "%S00   25   50\r", "%z\r"}));

    // A request repeated on a slow machine makes the board build one frame more.
    std::vector<DecodedFrame> frames = FramesTheBoardSent();
    ASSERT_GE(frames.size(), 3u);
    frames.resize(3);
    const auto table = Testing::ReadCsv(ReadWholeFile(csv).value_or(""));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->comments.size(), std::size_t(kSampleCsvCommentLines));
    EXPECT_EQ(table->comments[2], " Port: COM215");
    EXPECT_EQ(Testing::CompareWithFrames(*table, frames, true), "");
    // Each frame starts with the time it came, as a recording's frames do.
    ASSERT_EQ(table->rowComments.size(), 3u);
    std::int64_t before = 0;
    for (std::size_t f = 0; f < 3; ++f) {
        // The first part of a row comment is the number of data rows before it, so frame 2's
        // comment must stand after two frames' worth of points.
        EXPECT_EQ(table->rowComments[f].first, f * frames[0].channel1.size());
        // The parsed comment comes without its leading #, which ParseFrameTime expects, so it is
        // put back.
        const std::optional<std::int64_t> time = ParseFrameTime("#" + table->rowComments[f].second);
        ASSERT_TRUE(time) << table->rowComments[f].second;
        // Equal times are allowed, and the first may be zero; what must not happen is time running
        // backwards.
        EXPECT_GE(*time, before);
        before = *time;
    }
}

// Both commands bring the board in line with the app's start-up panel and the
// options given, with the app's own sequence: no --sweep leaves the board's
// time base alone, and X-Y sends the sync level as 2000.
TEST_F(CliTest, CaptureAndMeasureInitialiseTheBoardAsTheAppDoes) {
    // The arguments leave out the port, which the loop adds. Each list needs at least three
    // entries, because the trace message reads the first three.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {{"capture", "--frames", "1"}, {"%X0\r", "%Y0\r", "%S00   25   50\r", "%z\r"}},
        {{"capture", "--scale2", "7", "--sweep", "0"},
         {"%X0\r", "%Y7\r", "%H0\r", "%S00   25 2000\r", "%z\r"}},
        {{"measure", "--frames", "1", "--scale1", "3"},
         {"%X3\r", "%Y0\r", "%S00   25   50\r", "%z\r"}},
        {{"measure", "--frames", "1", "--sweep", "5"},
         {"%X0\r", "%Y0\r", "%H5\r", "%S00   25   50\r", "%z\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        m_sim.reset();
        Sim::BoardSim& board = StartBoard();
        std::vector<std::string> args = c.args;
        // The port goes in right after the command's name: capture --frames 1 becomes capture
        // --port COM215 --frames 1.
        args.insert(args.begin() + 1, {"--port", "COM215"});
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        board.Stop();
        const std::vector<std::string> received = board.Received();
        ASSERT_GE(received.size(), c.sent.size());
        // Only the opening commands are compared, since a repeated frame request may follow them.
        EXPECT_EQ(std::vector<std::string>(received.begin(), received.begin() + c.sent.size()),
                  c.sent);
    }
}

// --out writes only where a file may be replaced: a FIFO or a device node is
// refused before the board is touched, with status 6, and stays as it was.
TEST_F(CliTest, CaptureRefusesToReplaceAFifoOrADevice) {
    const fs::path fifo = m_dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The second case reaches the device through a link inside the test's folder, so a tool that
    // replaced the path would destroy this link and not the device.
    fs::create_symlink("/dev/null", m_dir / "null.csv");
    struct Case {
        fs::path out;
        fs::file_type stays;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, fs::file_type::fifo, "It is a FIFO (a named pipe), not a regular file."},
        {m_dir / "null.csv", fs::file_type::character, "It is a device, not a regular file."},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli({"capture", "--port", "COM215", "--out", c.out.string()});
        // No board was started here, and a missing port would give status 3. Getting 6 shows that
        // the output path is judged before the port is opened.
        EXPECT_EQ(run.status, 6) << c.out;
        EXPECT_EQ(run.err, "varnel-cli: cannot write " + c.out.string() + ": " + c.reason +
                               " Nothing was written.\n");
        // This status follows links, so for the second case it reports the device behind the link;
        // the check after the loop looks at the link itself.
        EXPECT_EQ(fs::status(c.out).type(), c.stays) << c.out;
    }
    EXPECT_TRUE(fs::is_symlink(m_dir / "null.csv"));
}

// One frame, so no frame column. The second time the board leaves the first
// request unanswered: the capture asks again (without a retry it would wait
// for the timeout and fail).
TEST_F(CliTest, OneFrameToStandardOutputHasNoFrameColumnEvenAfterASilentRequest) {
    for (const int unanswered : {0, 1}) {
        SCOPED_TRACE(unanswered);
        m_sim.reset();  // a fresh board, so its frames can be built again here
        std::vector<Sim::Fault> faults;
        // The fault's number says how many requests stay silent, and the same number is later
        // passed to FramesTheBoardSent so that the rebuilt frames skip them.
        if (unanswered > 0) faults.push_back({Sim::Fault::Kind::Silence, unanswered});
        StartBoard(faults);
        const CliRun run = RunCli({"capture", "--port", "COM215"});
        ASSERT_EQ(run.status, 0) << run.err;
        m_sim->Stop();
        // With one silent request there must be at least two in all, which proves that the tool
        // asked again.
        EXPECT_GE(m_sim->FrameRequests(), 1 + unanswered);
        const auto table = Testing::ReadCsv(run.out);
        ASSERT_TRUE(table);
        std::vector<DecodedFrame> frames = FramesTheBoardSent(unanswered);
        ASSERT_GE(frames.size(), 1u);
        // A late retry can make the board build an extra frame, but the tool prints just the first
        // one it received.
        frames.resize(1);
        EXPECT_EQ(Testing::CompareWithFrames(*table, frames, false), "");
    }
}

// A device that talks without pause and never sends a frame: asked again
// after each largest frame's worth, and in the end not taken for a board.
TEST_F(CliTest, AChatteringLineIsNeverTakenForAFrame) {
    // Paced, so that the chatter takes longer than the 50 ms beat of requests:
    // at a pty's full speed two largest frames of it can arrive before the
    // beat allows the second request, and whether it was sent is then a race.
    Sim::BoardSim& board =
        StartBoard({Sim::Fault{Sim::Fault::Kind::Chatter, 0}}, {}, {}, 2'000'000);
    const CliRun run = RunCli({"capture", "--port", "COM215"});
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(run.err.find("sends no Varnel frames"), std::string::npos) << run.err;
    // Nothing may reach standard output, or a script reading the capture would take the chatter
    // for data.
    EXPECT_EQ(run.out, "");
    board.Stop();
    EXPECT_GE(board.FrameRequests(), 2);
}

TEST_F(CliTest, GeneratorGetsTheAppsCommand) {
    Sim::BoardSim& board = StartBoard();
    const CliRun run = RunCli({"gen", "--port", "COM215", "2", "Sine", "1e3", "0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    board.Stop();
    // The fields run together: 1 for generator 2, counted from 0, then 1 for the sine, then 1e3
    // written out as 1000.000. That is why the text reads 111000.000.
    EXPECT_EQ(board.Received(), std::vector<std::string>{"%G111000.000, 0.500\r"});
}

// Autoset on a signal the panel knows nothing about: the settings it prints
// are the ones the board was given, in the selectors' words; a board with
// nothing on its inputs is left as the tool found it, and the run fails.
TEST_F(CliTest, AutosetPrintsWhatItSetOrWhyItCouldNot) {
    {
        Sim::BoardSim& board = StartBoard(
            {}, {}, {}, 0, {Sim::InputSignal{Sim::Waveform::Sine, 1000, 1.0, 0}, std::nullopt});
        const CliRun run = RunCli({"autoset", "--port", "COM215"});
        ASSERT_EQ(run.status, 0) << run.err;
        board.Stop();
        const Sim::BoardModel state = board.StateSnapshot();
        // The numbers are places in the selector lists, counted from 0: 0.4V is the seventh
        // volts/div, so range 6, and 0.25 mSec/div is the third sweep, so 2.
        EXPECT_EQ(state.Range(0), 6);
        EXPECT_EQ(state.Sweep(), 2);
        EXPECT_EQ(state.Sync().source, 0);
        EXPECT_EQ(state.Sync().polarity, 0);
        // The sync level is worked out from sampled counts and can differ from zero by a few, so
        // it gets a tolerance. The line below then expects the level the board really holds.
        EXPECT_NEAR(state.Sync().level, 0, 10);
        EXPECT_EQ(run.out, "Ch1 0.4V, Ch2 4.8V, Sweep 0.25 mSec/div, Sync Ch1 Rise, level " +
                               std::to_string(state.Sync().level) + "\n");
        // Autoset looks at the inputs and must leave the generators as they are, so no generator
        // command may appear.
        for (const std::string& c : board.Received()) EXPECT_NE(c.substr(0, 2), "%G") << c;
        m_sim.reset();
    }
    {
        // A steady voltage has nothing to set the sweep or sync by, so it counts as no signal even
        // though the input is not at zero.
        Sim::BoardSim& board =
            StartBoard({}, {}, {}, 0, {Sim::InputSignal{Sim::Waveform::Dc, 1, 1.0, 0}, std::nullopt});
        const CliRun run = RunCli({"autoset", "--port", "COM215"});
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "varnel-cli: No signal on either channel\n");
        board.Stop();
        const Sim::BoardModel state = board.StateSnapshot();
        EXPECT_EQ(state.Range(0), 0);  // the window's start-up panel
        EXPECT_EQ(state.Range(1), 0);
        EXPECT_EQ(state.Sweep(), 3);
        EXPECT_EQ(state.Sync().level, 50);
        m_sim.reset();
    }
    {
        Sim::BoardSim& board = StartBoard({}, {}, {}, 0, {std::nullopt, Sim::InputSignal{Sim::Waveform::Square, 250, 2.0, 0}});
        const CliRun run = RunCli({"capture", "--port", "COM215", "--autoset"});
        ASSERT_EQ(run.status, 0) << run.err;
        board.Stop();
        // The settings are reported on the error stream here, because standard output carries the
        // capture itself.
        EXPECT_NE(run.err.find(
                      "varnel-cli: autoset: Ch1 4.8V, Ch2 0.8V, Sweep 1 mSec/div, Sync Ch2 Rise"),
                  std::string::npos)
            << run.err;
        // The frame captured is the one taken after Autoset's last command.
        const std::vector<DecodedFrame> frames = FramesTheBoardSent();
        ASSERT_FALSE(frames.empty());
        // Range 5 is the 0.8V reported above. Finding it in the last frame's header ties that
        // frame to the settings Autoset ended with.
        EXPECT_EQ(frames.back().header.Range2(), 5u);
        const std::vector<std::string> received = board.Received();
        EXPECT_EQ(received.back(), "%z\r");
    }
}

TEST_F(CliTest, PortsListsTheLinkAndItsDevice) {
    const Sim::BoardSim& board = StartBoard();
    const CliRun run = RunCli({"ports"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The simulated terminal's path is resolved to its real device before comparing, since the
    // tool prints where the link finally leads.
    EXPECT_NE(run.out.find("COM215\t" + (m_portsDir / "COM215").string() + " -> " +
                           fs::canonical(board.PtyPath()).string() + "\n"),
              std::string::npos)
        << run.out;
}

TEST_F(CliTest, FailuresExplainThemselvesWithTheirOwnStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // One board that ignores a thousand requests serves the whole table: the 0.3 second timeout
    // needs the silence, and the other cases fail before an answer would matter.
    StartBoard({Sim::Fault{Sim::Fault::Kind::Silence, 1000}});
    // The statuses keep the kinds of failure apart: 2 for wrong arguments, 3 for a port that does
    // not exist, 5 for a board that does not answer, 6 for an output that cannot be written. The
    // busy port below gives 4.
    const std::vector<Case> cases = {
        {{"capture", "--port", "COM216"}, 3, "COM216 does not exist"},
        {{"capture", "--port", "COM215", "--timeout", "0.3"}, 5, "no answer from COM215"},
        {{"capture", "--port", "COM2150"}, 2, "COM1 to COM256"},
        {{"capture", "--port", "COM215", "--scale1", "8"}, 2, "--scale1"},
        {{"capture", "--port", "COM215", "--scale2", "0.3V"},
         2,
         "0.3V is not a volts/div: use one of 4.8V, 4.0V, 3.2V, 2.4V, 1.6V, 0.8V, 0.4V, 0.2V"},
        {{"measure", "--port", "COM215", "--sweep", "2ms"},
         2,
         "2ms is not a sweep: use one of X-Y, 62.5us, 0.25ms, 1ms, 4ms, 16ms"},
        {{"capture"}, 2, "--port is required"},
        {{"gen", "--port", "COM215", "3", "sine", "1000", "0.5"}, 2, "generator"},
        {{"gen", "--port", "COM215", "1", "wobble", "1000", "0.5"}, 2, "unknown waveform wobble"},
        {{"gen", "--port", "COM215", "1", "sine", "1000Hz", "0.5"}, 2, "invalid frequency 1000Hz"},
        {{"gen", "--port", "COM215", "1", "sine", "1000", "2"}, 2, "invalid amplitude 2"},
        // Beyond what the generator makes: refused, not clamped to the edge.
        {{"gen", "--port", "COM215", "1", "sine", "40000.5", "0.5"},
         2,
         "outside the generator's range"},
        {{"gen", "--port", "COM215", "1", "sine", "0.5", "0.5"},
         2,
         "outside the generator's range"},
        {{"gen", "--port", "COM215", "1", "sine", "1000", "-0.01"}, 2, "0 to 1.5 V"},
        {{"frobnicate"}, 2, ""},
        {{"capture", "--port", "COM215", "--format", "sr", "--frames", "2"}, 2, "holds one frame"},
        {{"capture", "--port", "COM215", "--format", "png"}, 2, "--format"},
        {{"capture", "--port", "COM215", "--out", (m_dir / "no" / "x.csv").string()},
         6,
         "cannot write"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
        // An empty message is found in any text, so for the unknown command the status alone is
        // checked.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }

    // The ports folder is a setting of the whole process, so it is changed just for opening the
    // holder and put back afterwards.
    const std::string previousPortsDir = SerialPort::PortsDirectory();
    SerialPort::SetPortsDirectory(m_portsDir.string());
    SerialPort holder;  // another program holding the port
    // The result is kept and asserted after the folder is restored. An assertion here would leave
    // the test early with the wrong folder still set.
    const bool held = holder.Open("COM215");
    SerialPort::SetPortsDirectory(previousPortsDir);
    ASSERT_TRUE(held);
    const CliRun busy = RunCli({"capture", "--port", "COM215"});
    EXPECT_EQ(busy.status, 4);
    EXPECT_NE(busy.err.find("busy"), std::string::npos) << busy.err;
}

TEST_F(CliTest, CaptureFormatComesFromTheOptionOrTheExtension) {
    const std::string sr = (m_dir / "one.sr").string();
    const std::string wav = (m_dir / "one.WAV").string();
    // The upper-case extension shows that case does not matter, and the last case shows that
    // --format wins over what the file name says.
    const struct {
        std::vector<std::string> args;
        std::string file;  // empty: standard output
        CaptureFormat format;
    } cases[] = {
        {{"--out", sr}, sr, CaptureFormat::Sigrok},
        {{"--out", wav, "--probe1", "1"}, wav, CaptureFormat::Wav},
        {{"--format", "sr"}, "", CaptureFormat::Sigrok},
        {{"--format", "csv", "--out", sr}, sr, CaptureFormat::Csv},
    };
    for (const auto& c : cases) {
        m_sim.reset();  // a fresh board, so its frames can be built again here
        StartBoard();
        std::vector<std::string> args{"capture", "--port", "COM215"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        m_sim->Stop();
        const std::string bytes = c.file.empty() ? run.out : ReadWholeFile(c.file).value_or("");
        // The board's first frame after this run's initialisation.
        std::vector<DecodedFrame> frames = FramesTheBoardSent();
        ASSERT_GE(frames.size(), 1u);
        // The WAV case passes --probe1 1 and the others leave the default of 10. The expected
        // bytes are encoded with the same factor, so a probe option that got lost would show.
        const int probe1 = c.format == CaptureFormat::Wav ? 1 : 10;
        SavedFrame expected;
        expected.frame = frames.front();
        expected.probeFactor1 = probe1;
        expected.probeFactor2 = 10;
        switch (c.format) {
            case CaptureFormat::Sigrok: {
                const CaptureRead read = DecodeSigrok(bytes);
                ASSERT_TRUE(read.capture) << read.error;
                EXPECT_EQ(read.capture->frame.channel1, expected.frame.channel1);
                EXPECT_EQ(read.capture->frame.channel2, expected.frame.channel2);
                // The whole header must survive the session file byte for byte, not just the
                // fields that describe the trace.
                EXPECT_EQ(read.capture->frame.header.bytes, expected.frame.header.bytes);
                break;
            }
            case CaptureFormat::Wav:
                EXPECT_EQ(bytes, EncodeWav(expected));
                break;
            case CaptureFormat::Csv:
                // The contents of CSV output are compared in other tests; here its opening comment
                // mark is enough to tell it from a session, which is a zip archive.
                EXPECT_EQ(bytes.substr(0, 2), "# ");
                break;
        }
    }
}

TEST_F(CliTest, ReplayedRecordingComesBackFrameByFrameInALoop) {
    std::vector<DecodedFrame> recorded(2);
    for (int f = 0; f < 2; ++f) {
        recorded[f].header = FrameHeader{};
        recorded[f].header.SetMagic(FrameHeader::kMagic);
        recorded[f].header.SetPoints(200);
        // The intervals, 10 and 11 us, differ so that the header of each replayed frame also tells
        // which one it is.
        recorded[f].header.SetSampleInterval(10 + f);
        recorded[f].header.SetUvPerCnt1(1000);
        recorded[f].header.SetUvPerCnt2(500);
        for (int i = 0; i < 200; ++i) {
            // The two frames share no values: on channel 1 the first holds 0 to 199 and the second
            // 1000 to 1199, with channel 2 mirroring them below zero.
            recorded[f].channel1.push_back(static_cast<std::int16_t>(f * 1000 + i));
            recorded[f].channel2.push_back(static_cast<std::int16_t>(-f * 1000 - i));
        }
    }
    const SampleCsvSource about{"Varnel", "2026-12-16 09:30:00", "COM3", 1, 1};
    std::string text = SampleCsvPreamble(about, recorded[0].header, true);
    AppendSampleCsvRows(text, recorded[0], 0);
    AppendSampleCsvRows(text, recorded[1], 1);
    const fs::path recording = m_dir / "recording.csv";
    ASSERT_TRUE(WriteFileAtomically(recording, text));

    StartBoard({}, {}, recording.string());
    const fs::path out = m_dir / "replayed.csv";
    const CliRun run = RunCli({"capture", "--port", "COM215", "--frames", "3", "--probe1", "1",
                               "--probe2", "1", "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(out, std::ios::binary);
    SampleCsvReader reader(in);
    // Three frames are asked of a recording that holds two, so the third must be the first one
    // again.
    for (int f : {0, 1, 0}) {
        const std::optional<SavedFrame> got = reader.Next();
        ASSERT_TRUE(got) << reader.Error();
        EXPECT_EQ(got->frame.channel1, recorded[f].channel1) << f;
        EXPECT_EQ(got->frame.channel2, recorded[f].channel2) << f;
        EXPECT_EQ(got->frame.header.SampleInterval(), 10u + f);
    }
}

TEST_F(CliTest, ReplayOfAFileThatIsNoCaptureIsRefused) {
    const fs::path junk = m_dir / "junk.csv";
    ASSERT_TRUE(WriteFileAtomically(junk, "a,b\n1,2\n"));
    Sim::SimOptions options;
    options.portName = "COM215";
    options.portsDir = m_portsDir.string();
    options.replayPath = junk.string();
    // A board of its own, not m_sim, because it is never started: the file has to be refused by
    // Open already.
    Sim::BoardSim board(options);
    std::string error;
    EXPECT_FALSE(board.Open(error));
    EXPECT_NE(error.find("no column header"), std::string::npos) << error;
}

TEST_F(CliTest, HelpForEachCommandAndTheVersion) {
    for (const std::string command : {"capture", "gen", "ports", "measure"}) {
        const CliRun run = RunCli({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find(command), std::string::npos) << run.out;
    }
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("varnel-cli, Varnel Version ") + VARNEL_VERSION + "\n");
}

// `varnel-cli capture ... | head`: the reader leaves early, and the tool ends
// as filters do, quietly and with success.
TEST_F(CliTest, AClosedStandardOutputEndsTheCaptureQuietly) {
    StartBoard();
    int fds[2];
    // The reading end is closed before the fork, so the child inherits none either and its first
    // write finds the pipe broken.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // no reader at all
    const std::string err = (m_dir / "stderr").string();
    const pid_t pid = ::fork();
    // Spawn cannot be used here, as it sends standard output to a file; this child gets the pipe
    // in its place and keeps the error file.
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::dup2(fds[1], 1);
        if (!std::freopen(err.c_str(), "w", stderr)) std::_Exit(99);
        ::execl(VARNEL_CLI_PATH, VARNEL_CLI_PATH, "capture", "--port", "COM215", "--frames", "3",
                static_cast<char*>(nullptr));
        std::_Exit(98);
    }
    ::close(fds[1]);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    // A broken pipe kills a program by SIGPIPE unless it deals with the signal, and that would
    // show here as not having exited.
    ASSERT_TRUE(WIFEXITED(raw)) << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    // The fallback is a question mark because the expected text is empty: an error file that could
    // not be read must not pass for a quiet run.
    EXPECT_EQ(ReadWholeFile(err).value_or("?"), "");
}

TEST_F(CliTest, CtrlCWritesTheWholeFramesCapturedSoFar) {
    Sim::BoardSim& board = StartBoard();
    const fs::path csv = m_dir / "long.csv";
    // The frame count is far beyond reach, so the signal is what ends the run. Status 130 is 128
    // plus SIGINT's 2.
    EXPECT_EQ(RunUntilInterrupted(
                  {"capture", "--port", "COM215", "--frames", "1000000000", "--out", csv.string()},
                  board),
              130);
    board.Stop();

    const auto table = Testing::ReadCsv(ReadWholeFile(csv).value_or(""));
    ASSERT_TRUE(table);
    std::vector<DecodedFrame> frames = FramesTheBoardSent();
    // The request in flight when the signal came was never answered in full.
    const std::size_t points = frames.front().channel1.size();
    // A remainder would mean that part of a frame was written. The row count then says how many
    // frames to compare.
    ASSERT_EQ(table->rows.size() % points, 0u);
    frames.resize(table->rows.size() / points);
    // The signal was sent after the fourth request, so at least the three frames before it must be
    // in the file.
    EXPECT_GE(frames.size(), 3u);
    EXPECT_EQ(Testing::CompareWithFrames(*table, frames, true), "");
}

// The CSV fields of each line after the column line.
std::vector<std::vector<std::string>> CsvRows(const std::string& text,
                                              bool withColumnLine = false) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    if (!withColumnLine) std::getline(lines, line);
    while (std::getline(lines, line)) {
        // A row starts with one empty field and every comma opens another, so "a,,b" gives three
        // fields and a trailing comma leaves an empty last one. Quoted commas are not understood,
        // so this suits files of plain values.
        rows.emplace_back(1);
        for (const char c : line) {
            if (c == ',') {
                rows.back().emplace_back();
            } else {
                rows.back().back() += c;
            }
        }
    }
    return rows;
}

TEST_F(CliTest, MeasureLogsTheGeneratorsSignals) {
    // The two channels differ in shape, frequency and amplitude, so swapped columns would fail the
    // checks below.
    StartBoard({}, {Sim::GeneratorSetting{Sim::Waveform::Sine, 1000.0, 1.0},
                    Sim::GeneratorSetting{Sim::Waveform::Square, 250.0, 0.5}});
    const fs::path csv = m_dir / "measure.csv";
    const CliRun run = RunCli({"measure", "--port", "COM215", "--frames", "3", "--sweep", "1ms",
                               "--scale1", "5", "--scale2", "5", "--out", csv.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The expected first line is the measurement header without its line end, then the peak
    // columns, then one line end. Adding a column means changing the numbers used below.
    const std::string text = ReadWholeFile(csv).value_or("");
    // The columns logged before, then the spectrum readout's peaks, last.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              MeasurementCsvHeader().substr(0, MeasurementCsvHeader().size() - 1) +
                  PeakCsvHeaderColumns() + "\n");
    const auto rows = CsvRows(text);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        // The size is asserted before any field is used. A field that is wrongly empty fails as
        // well, since std::stod throws on empty text.
        ASSERT_EQ(rows[r].size(), 30u);
        EXPECT_EQ(rows[r][1], std::to_string(r));
        EXPECT_NEAR(std::stod(rows[r][7]), 1000.0, 5.0);   // ch1_freq_Hz
        EXPECT_NEAR(std::stod(rows[r][4]), 2.0, 0.05);     // ch1_pp_V of a 1 V sine
        EXPECT_NEAR(std::stod(rows[r][18]), 250.0, 1.25);  // ch2_freq_Hz
        EXPECT_NEAR(std::stod(rows[r][20]), 50.0, 1.0);    // ch2_duty_pct
        EXPECT_EQ(rows[r][12], "0");                       // ch1 not clipped
        EXPECT_EQ(rows[r][24], "");                        // no phase between 1000 Hz and 250 Hz
        EXPECT_EQ(rows[r][25], "");
        // The spectrum readout's peaks: the sine itself, 1 V peak is -3.01 dBV
        // RMS; the square's fundamental, 4 / pi of its 0.5 V, -6.92 dBV.
        EXPECT_NEAR(std::stod(rows[r][26]), 1000.0, 5.0);  // ch1_peak_Hz
        EXPECT_NEAR(std::stod(rows[r][27]), -3.01, 0.3);   // ch1_peak_dBV
        EXPECT_NEAR(std::stod(rows[r][28]), 250.0, 1.25);  // ch2_peak_Hz
        EXPECT_NEAR(std::stod(rows[r][29]), -6.92, 0.3);   // ch2_peak_dBV
    }
    EXPECT_NE(
        text.find(
            ",ch2_clipped,phase_deg,delay_s,ch1_peak_Hz,ch1_peak_dBV,ch2_peak_Hz,ch2_peak_dBV\n"),
        std::string::npos);
}

TEST_F(CliTest, MeasureLogsThePhaseBetweenTheGenerators) {
    struct Case {
        Sim::Waveform second;
        double degrees;  // channel 2's phase minus channel 1's
    };
    // A cosine is a sine a quarter period ahead.
    const Case cases[] = {{Sim::Waveform::Sine, 0.0}, {Sim::Waveform::Cosine, 90.0}};
    // Each round starts its own board and resets it at the end, because the generators are fixed
    // when the board is started.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        StartBoard({}, {Sim::GeneratorSetting{Sim::Waveform::Sine, 1000.0, 1.0},
                        Sim::GeneratorSetting{c.second, 1000.0, 0.5}});
        const fs::path csv = m_dir / "phase.csv";
        const CliRun run = RunCli({"measure", "--port", "COM215", "--frames", "2", "--sweep", "3",
                                   "--scale1", "5", "--scale2", "5", "--out", csv.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rows = CsvRows(ReadWholeFile(csv).value_or(""));
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 30u);
            // The phase field stays empty when the frequencies do not match, as in the test above,
            // so it is checked before being read as a number.
            ASSERT_FALSE(row[24].empty());
            EXPECT_NEAR(std::stod(row[24]), c.degrees, 1.0);            // phase_deg
            // A channel 2 that runs ahead has a negative delay: 90 degrees of a 1 ms period is -90
            // / 360000 s, or -0.25 ms.
            EXPECT_NEAR(std::stod(row[25]), -c.degrees / 360e3, 3e-6);  // delay_s of 1 ms periods
        }
        m_sim.reset();
    }
}

TEST_F(CliTest, MeasureWithMathAddsMsColumns) {
    // Two sines in phase, 1.0 V and 0.5 V peak: A x B averages 0.25 V^2 and
    // runs at twice the frequency; A - B is a 0.5 V sine.
    StartBoard({}, {Sim::GeneratorSetting{Sim::Waveform::Sine, 1000.0, 1.0},
                    Sim::GeneratorSetting{Sim::Waveform::Sine, 1000.0, 0.5}});
    struct Case {
        const char* expression;
        const char* firstColumn;
        int meanColumn;  // of the row
        double mean;
        double frequency;
    };
    const Case cases[] = {{"A*B", "m_max_V2", 29, 0.25, 2000.0},
                          {"A-B", "m_max_V", 29, 0.0, 1000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const fs::path csv = m_dir / "math.csv";
        const CliRun run =
            RunCli({"measure", "--port", "COM215", "--frames", "2", "--sweep", "3", "--scale1", "5",
                    "--scale2", "5", "--math", c.expression, "--out", csv.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rows = CsvRows(ReadWholeFile(csv).value_or(""), true);
        ASSERT_EQ(rows.size(), 3u);  // with the column line
        // The math columns start at 26, where the peaks stand without --math, and bring the row
        // from 30 fields to 41.
        ASSERT_EQ(rows[0].size(), 41u);
        EXPECT_EQ(rows[0][26], c.firstColumn);
        // The unit follows the expression: a product is in V2 and a difference in V. In this table
        // a mean of zero marks the difference, so a new case with zero mean would need another
        // test here.
        EXPECT_EQ(rows[0][c.meanColumn], std::string("m_mean_") + (c.mean == 0.0 ? "V" : "V2"));
        for (std::size_t r = 1; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 41u);
            EXPECT_NEAR(std::stod(rows[r][c.meanColumn]), c.mean, 0.0025);
            // The product has to show 2000 Hz and the difference 1000 Hz, so measuring one of the
            // channels in place of the product would fail.
            EXPECT_NEAR(std::stod(rows[r][31]), c.frequency, c.frequency * 0.005);  // m_freq_Hz
        }
    }
    const CliRun bad = RunCli({"measure", "--port", "COM215", "--math", "A^B"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("not a math expression"), std::string::npos) << bad.err;
}

TEST_F(CliTest, MeasureStoppedByCtrlCLeavesACompleteFile) {
    Sim::BoardSim& board = StartBoard();
    const fs::path csv = m_dir / "log.csv";
    // Without --frames the command goes on until it is stopped, so SIGINT is its normal end and
    // still gives 130.
    EXPECT_EQ(RunUntilInterrupted({"measure", "--port", "COM215", "--out", csv.string()}, board),
              130);
    const std::string text = ReadWholeFile(csv).value_or("");
    ASSERT_FALSE(text.empty());
    // A final line end together with full rows shows that the signal did not cut a line in half.
    EXPECT_EQ(text.back(), '\n');
    const auto rows = CsvRows(text);
    EXPECT_GE(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_EQ(row.size(), 30u);
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// Adds to the command-line fixture a board with a circuit attached, and a way to see in what state
// the sweep left the generators.
class BodeCliTest : public CliTest {
protected:
    // The last generator command the board received.
    static std::string LastGeneratorCommand(const Sim::BoardSim& board) {
        // Stays empty if no generator command came, so comparing it with the off command also
        // fails when the tool sent none.
        std::string last;
        for (const std::string& c : board.Received())
            if (c.rfind("%G", 0) == 0) last = c;
        return last;
    }

    Sim::BoardSim& StartCircuit(const char* circuit) {
        Sim::SimOptions options;
        options.portName = "COM215";
        options.portsDir = m_portsDir.string();
        options.seed = kSeed;
        // The text must be one that ParseCircuit accepts, since its result is used at once without
        // a check.
        options.circuit = *Sim::ParseCircuit(circuit);
        m_sim = std::make_unique<Sim::BoardSim>(options);
        std::string error;
        EXPECT_TRUE(m_sim->Open(error)) << error;
        m_sim->Start();
        return *m_sim;
    }
};

TEST_F(BodeCliTest, ASweepThatCannotBeMadeIsRefusedBeforeTheBoardHearsOfIt) {
    Sim::BoardSim& board = StartBoard();
    // The cases sit right at the limits: equal ends are refused like reversed ones, and a single
    // point is refused like none, because a sweep needs two.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--from", "1000", "--to", "100"}, "must start below where it ends"},
        {{"--from", "100", "--to", "100"}, "must start below where it ends"},
        {{"--from", "0.5", "--to", "100"}, "1 Hz to 40 kHz"},
        {{"--from", "10", "--to", "50000"}, "1 Hz to 40 kHz"},
        {{"--from", "10", "--to", "100", "--per-decade", "0"}, "at least 1 point per decade"},
        {{"--from", "10", "--to", "100", "--amplitude", "2"}, "amplitude"},
        {{"--from", "10", "--to", "100", "--points", "1"}, "--points"},
        {{"--from", "10", "--to", "100", "--points", "0"}, "--points"},
        {{"--from", "10", "--to", "100", "--points", "5", "--per-decade", "3"}, "excludes"},
        {{"--from", "ten", "--to", "100"}, "invalid frequency ten"},
    };
    for (const auto& [args, reason] : cases) {
        std::vector<std::string> all = {"bode", "--port", "COM215"};
        all.insert(all.end(), args.begin(), args.end());
        const CliRun run = RunCli(all);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    board.Stop();
    // Not even the panel's settings may have gone out, which shows that the arguments are checked
    // before the board is spoken to.
    EXPECT_TRUE(board.Received().empty());
}

TEST_F(BodeCliTest, NothingOnChannelTwoMakesEveryPointInvalidWithTheReason) {
    Sim::BoardSim& board = StartCircuit("none");
    const CliRun run =
        RunCli({"bode", "--port", "COM215", "--from", "500", "--to", "5000", "--points", "2"});
    // Points without a reading are still a result, so the sweep ends with success; the warning
    // goes to the error stream and the rows stay readable.
    ASSERT_EQ(run.status, 0) << run.err;
    board.Stop();
    const ResponseCsvRead read = ReadResponseCsv(run.out);
    ASSERT_TRUE(read.Ok()) << read.error;
    ASSERT_EQ(read.response.points.size(), 2u);
    for (const ResponsePoint& p : read.response.points) {
        EXPECT_FALSE(p.valid);
        EXPECT_EQ(p.reason, "no signal on channel 2");
        // Channel 1 is measured even when the point is invalid, so the table shows that the
        // generator was working at 1 V.
        EXPECT_NEAR(p.peakVolts[0], 1.0, 0.01);
    }
    EXPECT_NE(run.err.find("No valid points"), std::string::npos) << run.err;
    // Generator 1 is left off.
    EXPECT_EQ(LastGeneratorCommand(board), "%G001000.000, 0.000\r");
}

TEST_F(BodeCliTest, CtrlCKeepsTheRowsMeasuredSoFar) {
    Sim::BoardSim& board = StartCircuit("rc-highpass:100");
    const fs::path csv = m_dir / "sweep.csv";
    const pid_t pid = Spawn({"bode", "--port", "COM215", "--from", "20", "--to", "20000",
                             "--per-decade", "10", "--out", csv.string()});
    // Two points are in once the third generator command has arrived.
    auto generatorCommands = [&] {
        int n = 0;
        // Counts commands for generator 1 by their opening, %G0; a true comparison adds one.
        for (const std::string& c : board.Received()) n += c.rfind("%G0", 0) == 0;
        return n;
    };
    // Waits in steps of 5 ms for at most 20 seconds, longer than for a capture because each point
    // has to be set and measured.
    for (int i = 0; i < 4000 && generatorCommands() < 3; ++i) ::usleep(5000);
    ASSERT_GE(generatorCommands(), 3);
    ::kill(pid, SIGINT);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    board.Stop();
    const ResponseCsvRead read = ReadResponseCsv(ReadWholeFile(csv).value_or(""));
    ASSERT_TRUE(read.Ok()) << read.error;
    ASSERT_GE(read.response.points.size(), 2u);
    // The full sweep spans three decades at 10 points each plus the end point, 31 in all, so fewer
    // shows that it was interrupted.
    EXPECT_LT(read.response.points.size(), 31u);
    EXPECT_NEAR(read.response.points[0].frequencyHz, 20.0, 1e-9);
    // 20 Hz through a 100 Hz high-pass.
    EXPECT_NEAR(read.response.points[0].gainDb, -10 * std::log10(1 + 25.0), 0.2);
    // The generator has to be switched off even when the sweep is interrupted, or the board would
    // go on driving the circuit after the tool has left.
    EXPECT_EQ(LastGeneratorCommand(board), "%G001000.000, 0.000\r");
}

}  // namespace
}  // namespace Varnel
