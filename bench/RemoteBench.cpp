// What a script waits for once the frame is in: the session formatting the
// waveform of the largest frame (32768 points) and the whole trip through the
// loopback server, a client socket on one side and the window's side (take
// the line, run it, hand the answer back) on this thread.
//   build/varnel_bench --benchmark_filter=Remote
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "Version.h"
#include "protocol/FrameEncoder.h"
#include "remote/FakeRemoteTarget.h"
#include "remote/RemoteServer.h"
#include "remote/ScpiSession.h"

namespace Varnel {
namespace {

DecodedFrame LargestFrame() {
    constexpr int kPoints = 32768;
    DecodedFrame f;
    f.header = MakeFrameHeader(kPoints, 1);
    f.header.SetUvPerCnt1(11718);
    f.header.SetUvPerCnt2(11718);
    for (int i = 0; i < kPoints; ++i) {
        f.channel1.push_back(static_cast<std::int16_t>(std::lround(1500.0 * std::sin(i / 52.0))));
        f.channel2.push_back(static_cast<std::int16_t>((i / 200) % 2 ? 800 : -800));
    }
    return f;
}

void BM_RemoteFormatWaveform(benchmark::State& state, bool real) {
    Testing::FakeRemoteTarget target;
    target.hold = true;  // the frame is in: no wait
    target.ShowFrame(LargestFrame());
    ScpiSession session(target);
    std::string out;
    session.AddLine(real ? "WAV:FORM REAL" : "WAV:FORM ASC");
    session.Run({}, out);
    for (auto _ : state) {
        out.clear();
        session.AddLine("WAV:DATA?");
        session.Run({}, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK_CAPTURE(BM_RemoteFormatWaveform, real, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RemoteFormatWaveform, ascii, false)->Unit(benchmark::kMillisecond);

// One query from a client socket to its whole answer, through the server's
// thread and the session.
class Loopback {
public:
    Loopback() : m_session(m_target) {
        m_target.hold = true;
        m_target.ShowFrame(LargestFrame());
        std::string error;
        m_server.Start(
            0,
            [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_woken = true;
                m_changed.notify_one();
            },
            error);
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(m_server.Port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        Serve(1);  // the Connected event
    }
    ~Loopback() { close(m_fd); }

    // Sends `line`, serves it, reads `answerBytes` back.
    void Query(const std::string& line, std::size_t answerBytes) {
        send(m_fd, line.data(), line.size(), 0);
        Serve(1);
        std::size_t got = 0;
        while (got < answerBytes) {
            const ssize_t n = recv(m_fd, m_buffer, sizeof m_buffer, 0);
            if (n <= 0) return;
            got += static_cast<std::size_t>(n);
        }
    }

private:
    void Serve(int events) {
        int seen = 0;
        while (seen < events) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_woken; });
                m_woken = false;
            }
            for (RemoteServer::Event& e : m_server.TakeEvents()) {
                ++seen;
                if (e.kind == RemoteServer::Event::Kind::Connected) m_client = e.client;
                if (e.kind == RemoteServer::Event::Kind::Line) m_session.AddLine(std::move(e.text));
            }
            std::string out;
            m_session.Run({}, out);
            if (!out.empty()) m_server.Send(m_client, std::move(out));
        }
    }

    Testing::FakeRemoteTarget m_target;
    ScpiSession m_session;
    RemoteServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    std::uint64_t m_client = 0;
    int m_fd = -1;
    char m_buffer[1 << 16];
};

void BM_RemoteIdnRoundTrip(benchmark::State& state) {
    Loopback loop;
    const std::size_t answer = std::string("Dellmark,Varnel,0," VARNEL_VERSION "\n").size();
    for (auto _ : state) loop.Query("*IDN?\n", answer);
}
BENCHMARK(BM_RemoteIdnRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_RemoteWaveformRoundTrip(benchmark::State& state) {
    Loopback loop;
    loop.Query("WAV:FORM REAL;*OPC?\n", 2);
    const std::size_t answer = std::string("#6131072").size() + 32768 * 4 + 1;
    for (auto _ : state) loop.Query("WAV:DATA?\n", answer);
}
BENCHMARK(BM_RemoteWaveformRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Varnel
