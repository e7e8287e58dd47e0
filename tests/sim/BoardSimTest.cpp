/*
 * Exercises a simulated board over a real pseudo-terminal, with the test in the role of the app
 * that opens the port. The fixture opens and starts a BoardSim whose port link sits in a fresh
 * temporary folder; a Client opens that link, writes commands and reads frames or raw bytes back.
 * The board serves the line while the test runs, so an answer that has been read is the signal
 * that its request was handled and the sim's counts can be checked. Other tests drive Open, Stop
 * and destruction directly.
 */
#include "BoardSim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/FrameBytes.h"

namespace Varnel::Sim {
namespace {

using Test::FrameBytes;

// Bounds every wait on the line so a broken board fails a test instead of
// hanging it; no test depends on how long anything takes.
constexpr int kGiveUpMs = 10000;

// mkdtemp fills in the X's in the string's own buffer, so the pattern becomes the finished path.
// An empty result means that the folder could not be made.
std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/varnel-sim-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// The empty check matters because GoogleTest runs TearDown even after SetUp failed, and m_dir is
// then empty.
void RemoveTree(const std::string& path) {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
}

// The app's end of the line: the port opened through its ports-folder link,
// in raw mode.
class Client {
public:
    // A failed open leaves m_fd at -1, which tests see through IsOpen. Raw mode is needed because
    // default terminal settings turn a received carriage return into a newline and hold input
    // until a line ends, which would spoil binary frames.
    explicit Client(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~Client() { Close(); }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    void Write(const std::string& text) {
        ASSERT_EQ(::write(m_fd, text.data(), text.size()), ssize_t(text.size()));
    }

    // Exactly `count` bytes, unless the line ends or stays quiet for too long.
    std::vector<std::uint8_t> Read(std::size_t count, std::size_t piece = 4096) {
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < count) {
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, kGiveUpMs) <= 0) break;
            std::uint8_t buffer[65536];
            const ssize_t n =
                ::read(m_fd, buffer, std::min({piece, sizeof buffer, count - bytes.size()}));
            if (n <= 0) {
                m_ended = true;
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    // One whole frame, which must start with the next byte on the line.
    FrameBytes ReadFrame() {
        std::vector<std::uint8_t> bytes = Read(FrameHeader::kSize);
        EXPECT_EQ(bytes.size(), FrameHeader::kSize);
        // After a short read the missing bytes become zeros, so the header checks below stay
        // inside the buffer.
        bytes.resize(FrameHeader::kSize);
        EXPECT_TRUE(FrameHeader::IsValidStart(bytes.data())) << "no frame at this point";
        if (FrameHeader::IsValidStart(bytes.data())) {
            // The point count fixes the remaining length at 4 bytes a point: 2048 points mean 8192
            // bytes after the 128-byte header, 8320 in all.
            const std::size_t body =
                4 * std::size_t(FrameHeader::ReadU32(bytes.data() + FrameHeader::kPointsAt));
            const std::vector<std::uint8_t> rest = Read(body);
            EXPECT_EQ(rest.size(), body);
            bytes.insert(bytes.end(), rest.begin(), rest.end());
        }
        return FrameBytes(bytes);
    }

    // Reads until the line goes away; true when it did.
    bool ReadsToTheEnd(std::size_t& total) {
        total = 0;
        // A round cut short by a timeout but holding some bytes leads to another; only a round
        // that brings nothing counts as quiet.
        while (!m_ended) {
            const std::vector<std::uint8_t> bytes = Read(1 << 20);
            total += bytes.size();
            if (!m_ended && bytes.empty()) return false;  // quiet, still there
        }
        return true;
    }

private:
    int m_fd = -1;
    bool m_ended = false;
};

class BoardSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override {
        // The sim goes first, because its port link lies inside the folder about to be removed.
        m_sim.reset();
        RemoveTree(m_dir);
    }

    SimOptions Options() const {
        SimOptions options;
        options.portName = "COM7";
        options.portsDir = m_dir + "/ports";
        return options;
    }

    // A second call in one test destroys the earlier sim at the assignment, before the new one
    // opens, so both can use the same link in turn. References to the earlier sim are dead from
    // then on.
    BoardSim& StartSim(SimOptions options) {
        m_sim = std::make_unique<BoardSim>(std::move(options));
        std::string error;
        EXPECT_TRUE(m_sim->Open(error)) << error;
        m_sim->Start();
        return *m_sim;
    }

    // Needs an opened sim. The Client must be returned as a temporary, which is built straight in
    // the caller's variable; a copy would share the descriptor and close it twice.
    Client Connect() { return Client(m_sim->LinkPath()); }

    std::string m_dir;
    std::unique_ptr<BoardSim> m_sim;
};

TEST_F(BoardSimTest, RequestThroughThePortsFolderGetsAFrame) {
    BoardSim& sim = StartSim(Options());
    EXPECT_EQ(sim.LinkPath(), m_dir + "/ports/COM7");
    // readlink adds no terminator, so the zeroed array and the byte held back supply it.
    char target[256] = {};
    ASSERT_GT(::readlink(sim.LinkPath().c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(sim.PtyPath(), target);

    Client app = Connect();
    ASSERT_TRUE(app.IsOpen());
    app.Write("%z\r");
    const FrameBytes f = app.ReadFrame();
    EXPECT_EQ(f.header.Points(), 2048u);
    EXPECT_GT(f.header.SampleInterval(), 0u);
    EXPECT_EQ(f.ch[1].size(), 2048u);
    EXPECT_EQ(sim.FrameRequests(), 1);
    EXPECT_EQ(sim.Received(), std::vector<std::string>{"%z\r"});
}

TEST_F(BoardSimTest, CommandsAreSplitAtCarriageReturnsWhateverTheWrites) {
    BoardSim& sim = StartSim(Options());
    Client app = Connect();
    // The writes split `%X5` and `%H1` in the middle and send the last carriage return alone. The
    // board must still see four commands, and the frame must show the settings sent ahead of %z.
    app.Write("%X");
    app.Write("5\r%Y1\r%");
    app.Write("H1\r%z");
    app.Write("\r");
    const FrameBytes f = app.ReadFrame();
    EXPECT_EQ(f.header.Range1(), 5u);
    EXPECT_EQ(f.header.Range2(), 1u);
    EXPECT_EQ(f.header.SampleInterval(), 1u);
    const std::vector<std::string> expected = {"%X5\r", "%Y1\r", "%H1\r", "%z\r"};
    EXPECT_EQ(sim.Received(), expected);
    EXPECT_EQ(sim.StateSnapshot().Sweep(), 1);
    sim.ClearReceived();
    EXPECT_TRUE(sim.Received().empty());
}

TEST_F(BoardSimTest, FramesArriveWholeAtAnySizeAndPace) {
    // 32768 points overflow the pty's buffer, so the board must wait for room.
    struct Case {
        int points;
        long baud;
    };
    const Case cases[] = {{32768, 0}, {128, 115200}};
    for (const Case& c : cases) {
        SimOptions options = Options();
        options.forcePoints = c.points;
        options.paceBaud = c.baud;
        options.seed = 42;
        options.generators[0] = {Waveform::Triangle, 300.0, 1.0};
        BoardSim& sim = StartSim(options);
        Client app = Connect();
        app.Write("%z\r");
        // Reads of at most 1000 bytes free the pty's buffer bit by bit while the large frame's
        // 131,200 bytes (128 + 4 * 32768) go out.
        const std::vector<std::uint8_t> got = app.Read(FrameBytes::Size(c.points), 1000);

        // A model with the same seed and settings builds the expected frame separately, so a lost,
        // repeated or altered byte shows up as a difference.
        BoardModel reference(42);
        reference.SetForcedPoints(c.points);
        reference.SetGenerator(0, options.generators[0]);
        std::vector<std::uint8_t> expected;
        reference.BuildFrame(expected);
        EXPECT_TRUE(got == expected) << c.points << " points, " << got.size() << " bytes";
        sim.Stop();
    }
}

TEST_F(BoardSimTest, FaultsShapeTheAnswersToTheNextRequests) {
    const std::size_t frame = FrameBytes::Size(2048);
    struct Case {
        const char* name;
        Fault fault;
        int requests;
        std::size_t bytes;                    // what arrives before the next clean frame
        std::vector<std::size_t> goodFrames;  // offsets of valid headers
        long badHeaderAt;                     // offset of a header with the magic but no valid
                                              // point count, or -1
    };
    // A 2048-point frame is 8320 bytes, so the rows expect 8330 bytes with a header at 10, 8320
    // with a count of 32769, 4160 for the cut frame, none for two silent requests, and 16,640 with
    // headers at 0 and 8320.
    const Case cases[] = {
        {"stray", {Fault::Kind::StrayBytes, 10}, 1, 10 + frame, {10}, -1},
        {"badpoints", {Fault::Kind::BadPoints, 32769}, 1, frame, {}, 0},
        {"truncate", {Fault::Kind::Truncate}, 1, frame / 2, {0}, -1},
        {"silence", {Fault::Kind::Silence, 2}, 2, 0, {}, -1},
        {"double", {Fault::Kind::DoubleFrame}, 1, 2 * frame, {0, frame}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimOptions options = Options();
        options.faults = {c.fault};
        BoardSim& sim = StartSim(options);
        Client app = Connect();
        for (int i = 0; i < c.requests; ++i) app.Write("%z\r");
        // The marker command reaches the board after the faulty answers are out:
        // the clean frame that follows them must carry it.
        app.Write("%X6\r%z\r");
        const std::vector<std::uint8_t> bytes = app.Read(c.bytes);
        ASSERT_EQ(bytes.size(), c.bytes);
        // Goes byte by byte, since a stray magic could begin at any offset. With no bytes, as
        // after silence, the loop does not run.
        for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
            const bool magic = FrameHeader::ReadU32(&bytes[at]) == FrameHeader::kMagic;
            const bool good =
                std::find(c.goodFrames.begin(), c.goodFrames.end(), at) != c.goodFrames.end();
            if (good) {
                EXPECT_TRUE(FrameHeader::IsValidStart(&bytes[at])) << at;
            } else if (long(at) == c.badHeaderAt) {
                EXPECT_TRUE(magic);
                EXPECT_EQ(FrameHeader::ReadU32(&bytes[at + FrameHeader::kPointsAt]),
                          std::uint32_t(c.fault.value));
            } else {
                EXPECT_FALSE(magic) << "unexpected magic at " << at;
            }
        }
        const FrameBytes clean = app.ReadFrame();
        EXPECT_EQ(clean.header.Range1(), 6u);
        // Requests are counted, not frames: the silent case gives 3, and the doubled answer still
        // gives 2.
        EXPECT_EQ(sim.FrameRequests(), c.requests + 1);
        sim.Stop();
    }
}

TEST_F(BoardSimTest, HangupEndsTheLineInTheMiddleOfAFrame) {
    SimOptions options = Options();
    options.faults = {{Fault::Kind::Hangup}};
    BoardSim& sim = StartSim(options);
    Client app = Connect();
    app.Write("%z\r");
    std::size_t total = 0;
    ASSERT_TRUE(app.ReadsToTheEnd(total));
    EXPECT_EQ(total, FrameBytes::Size(2048) / 2);
    sim.Stop();
    EXPECT_TRUE(sim.HungUp());
    struct stat st {};
    // lstat looks at the link itself; stat would follow it to the vanished pty and fail even if
    // the link were still there.
    EXPECT_NE(::lstat(sim.LinkPath().c_str(), &st), 0) << "the link outlived the line";
}

// Like a board's UART: a command sent while a paced frame is still going out
// is taken (and recorded) before the frame ends.
TEST_F(BoardSimTest, CommandsAreTakenWhileAPacedFrameIsStillGoingOut) {
    SimOptions options = Options();
    options.forcePoints = 4096;  // 16,512 bytes: 1.4 s at 115200 baud
    options.paceBaud = 115200;
    BoardSim& sim = StartSim(options);
    Client app = Connect();
    app.Write("%z\r");
    std::vector<std::uint8_t> got = app.Read(FrameHeader::kSize);
    ASSERT_EQ(got.size(), FrameHeader::kSize);
    app.Write("%X6\r");
    // Single-byte reads let `got` show how much of the frame had been read when the command was
    // recorded. Received already holds %z, so a size of 2 means that %X6 has arrived.
    while (sim.Received().size() < 2) {
        const std::vector<std::uint8_t> more = app.Read(1);
        ASSERT_EQ(more.size(), 1u) << "the line ended before the command was taken";
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(sim.Received().back(), "%X6\r");
    // That is 8256 of 16,512 bytes. The remainder must still follow, so taking a command may not
    // cut the frame short.
    EXPECT_LT(got.size(), FrameBytes::Size(4096) / 2);
    const std::vector<std::uint8_t> rest = app.Read(FrameBytes::Size(4096) - got.size());
    EXPECT_EQ(got.size() + rest.size(), FrameBytes::Size(4096));
}

TEST_F(BoardSimTest, ChatterNeverFormsAFrameAndCommandsStillArrive) {
    SimOptions options = Options();
    options.faults = {{Fault::Kind::Chatter}};
    BoardSim& sim = StartSim(options);
    Client app = Connect();
    app.Write("%z\r");
    app.Write("%X6\r%z\r");
    const std::vector<std::uint8_t> bytes = app.Read(200000);
    ASSERT_EQ(bytes.size(), 200000u);
    // The magic need not be aligned, so all 199,997 offsets with four bytes left are tried.
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
        ASSERT_NE(FrameHeader::ReadU32(&bytes[at]), FrameHeader::kMagic) << at;
    }
    EXPECT_EQ(sim.Received(), (std::vector<std::string>{"%z\r", "%X6\r", "%z\r"}));
}

TEST_F(BoardSimTest, ServingGoesOnWhenTheAppClosesAndReopensThePort) {
    StartSim(Options());
    {
        Client app = Connect();
        app.Write("%z\r");
        app.ReadFrame();
        app.Write("%z\r");  // closed with this answer unread
    }
    Client again = Connect();
    again.Write("%Y2\r%z\r");
    // Whatever is left of the unread answer comes first; hunt for the new frame.
    std::vector<std::uint8_t> bytes;
    bool found = false;
    // A frame can straddle two reads: with 5000 old bytes left over, the first read holds 3320
    // bytes of the new frame and the second brings the other 5000. So the search restarts at 0
    // over everything read, and Range2 tells the new frame from the old.
    for (int tries = 0; tries < 4 && !found; ++tries) {
        const std::vector<std::uint8_t> more = again.Read(FrameBytes::Size(2048));
        bytes.insert(bytes.end(), more.begin(), more.end());
        for (std::size_t at = 0; at + FrameBytes::Size(2048) <= bytes.size(); ++at) {
            if (FrameHeader::IsValidStart(&bytes[at]) &&
                FrameBytes(bytes, at).header.Range2() == 2) {
                found = true;
                break;
            }
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(m_sim->FrameRequests(), 3);
}

TEST_F(BoardSimTest, ExclusiveUseEndsWhenTheAppClosesThePort) {
    // The board's own descriptor keeps the pty alive, so the kernel alone would
    // keep the port exclusive after the app let go of it.
    StartSim(Options());
    {
        Client first = Connect();
        ASSERT_EQ(::ioctl(first.Fd(), TIOCEXCL), 0);
    }
    Client second = Connect();  // root may open it in any case
    ASSERT_TRUE(second.IsOpen());
    second.Write("%z\r");
    second.ReadFrame();  // the board has now seen the close
    int exclusive = -1;
    // Asks for the flag itself, because a successful open proves nothing when the tests run as
    // root.
    ASSERT_EQ(::ioctl(second.Fd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST_F(BoardSimTest, RecordFileHoldsEveryCommandAsReceived) {
    SimOptions options = Options();
    options.recordPath = m_dir + "/record.txt";
    { std::ofstream(options.recordPath) << "earlier line\n"; }  // appended to, not replaced
    BoardSim& sim = StartSim(options);
    Client app = Connect();
    app.Write("%X3\r%S00   25   50\rbad\\\x01\r%z\r");
    app.ReadFrame();
    // Stopped before the file is read, so that no line is still being written.
    sim.Stop();

    std::ifstream in(options.recordPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "earlier line");
    const char* commands[] = {R"(%X3\r)", R"(%S00   25   50\r)", R"(bad\\\x01\r)", R"(%z\r)"};
    for (int i = 0; i < 4; ++i) {
        const std::string& line = lines[i + 1];
        // "2023-11-14T22:13:20.123Z " and the command: digits wherever the
        // template has a 9.
        const std::string_view stamp = "9999-99-99T99:99:99.999Z ";
        ASSERT_GT(line.size(), stamp.size()) << line;
        for (std::size_t k = 0; k < stamp.size(); ++k) {
            const bool digit = line[k] >= '0' && line[k] <= '9';
            ASSERT_TRUE(stamp[k] == '9' ? digit : line[k] == stamp[k]) << line;
        }
        EXPECT_EQ(line.substr(stamp.size()), commands[i]);
    }
}

TEST(BoardSimRecord, LineCarriesUtcMillisecondsAndEscapedCommand) {
    const auto when =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
    EXPECT_EQ(FormatRecordLine(when, "%G011000.000, 0.500\r"),
              "2023-11-14T22:13:20.123Z %G011000.000, 0.500\\r\n");
    // The explicit length of 5 keeps the trailing NUL in the string. Newline has a short escape,
    // while 0x7F and NUL come out as two hex digits.
    EXPECT_EQ(FormatRecordLine(when, std::string("a\n\\\x7f\0", 5)),
              "2023-11-14T22:13:20.123Z a\\n\\\\\\x7F\\x00\n");
}

TEST_F(BoardSimTest, OpenReplacesAStaleLinkAndRefusesToReplaceAFile) {
    const std::string ports = m_dir + "/ports";
    ASSERT_EQ(::mkdir(ports.c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/dev/pts/nonexistent", (ports + "/COM7").c_str()), 0);
    std::ofstream(ports + "/COM8") << "not a device";

    // Opened but never started: Open alone must make the pty and the link, so a client can already
    // connect.
    BoardSim stale(Options());
    std::string error;
    ASSERT_TRUE(stale.Open(error)) << error;
    Client app(ports + "/COM7");
    EXPECT_TRUE(app.IsOpen());

    SimOptions options = Options();
    options.portName = "COM8";
    BoardSim blocked(options);
    EXPECT_FALSE(blocked.Open(error));
    EXPECT_NE(error.find("not a link"), std::string::npos) << error;
    struct stat st {};
    // A refusal that had first removed or replaced the file would fail here.
    EXPECT_TRUE(::lstat((ports + "/COM8").c_str(), &st) == 0 && S_ISREG(st.st_mode));
}

TEST_F(BoardSimTest, OpenCreatesTheFolderAndCleansUpBehindItself) {
    SimOptions options = Options();
    options.portsDir = m_dir + "/a/b/ports";
    std::string link;
    {
        BoardSim sim(options);
        std::string error;
        ASSERT_TRUE(sim.Open(error)) << error;
        link = sim.LinkPath();
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        sim.Start();
    }
    // The sim was still running when its scope ended, so the destructor alone had to remove the
    // link.
    struct stat st {};
    EXPECT_NE(::lstat(link.c_str(), &st), 0);
}

TEST_F(BoardSimTest, OpenRejectsBadOptions) {
    struct Case {
        const char* port;
        int points;
    };
    // The first three rows vary only the port name. The last uses COM7, which other tests open, so
    // its 127 points must be the reason for the refusal.
    const Case cases[] = {{"COM0", 0}, {"COM257", 0}, {"ttyS0", 0}, {"COM7", 127}};
    for (const Case& c : cases) {
        SimOptions options = Options();
        options.portName = c.port;
        options.forcePoints = c.points;
        BoardSim sim(options);
        std::string error;
        EXPECT_FALSE(sim.Open(error)) << c.port;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(BoardSimTest, ManySimsStartAndStopCleanly) {
    for (int i = 0; i < 25; ++i) {
        BoardSim sim(Options());
        std::string error;
        ASSERT_TRUE(sim.Open(error)) << error;
        // By i % 3 a sim is left unstarted, restarted once, or simply started, and the destructor
        // must cope with each. The requests sent at every fifth i meet all three: unstarted at 0
        // and 15, started at 5 and 20, restarted at 10.
        if (i % 3 != 0) sim.Start();
        if (i % 3 == 1) {
            sim.Stop();
            sim.Start();
        }
        if (i % 5 == 0) {
            Client app(sim.LinkPath());
            app.Write("%z\r");  // destroyed with the answer in flight
        }
    }
}

}  // namespace
}  // namespace Varnel::Sim
