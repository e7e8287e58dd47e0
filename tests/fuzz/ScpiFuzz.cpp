// A remote client's bytes, split into lines the way the server splits them
// and run against a fake window. However the bytes go, every answer is a
// whole line, the error queue stays bounded, and the window is only ever
// asked for values its controls can show.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/Commands.h"
#include "remote/FakeRemoteTarget.h"
#include "remote/RemoteServer.h"
#include "remote/ScpiSession.h"

namespace {

using namespace Varnel;

void Check(bool ok) {
    if (!ok) std::abort();
}

DecodedFrame SmallFrame() {
    DecodedFrame f;
    f.header.SetMagic(FrameHeader::kMagic);
    f.header.SetPoints(128);
    f.header.SetSampleInterval(10);
    f.header.SetUvPerCnt1(2000);
    f.header.SetUvPerCnt2(1000);
    for (int i = 0; i < 128; ++i) {
        f.channel1.push_back(static_cast<std::int16_t>(std::lround(900 * std::sin(i * 0.2))));
        f.channel2.push_back(static_cast<std::int16_t>(i % 32 < 8 ? 2047 : -300));
    }
    return f;
}

void CheckPanel(const PanelState& p) {
    for (int c = 0; c < 2; ++c) {
        Check(p.scale[c] >= 0 && p.scale[c] < 8);
        Check(p.probe[c] == 0 || p.probe[c] == 1);
        Check(p.genWave[c] >= 0 && p.genWave[c] < kWaveformCount);
        Check(p.genAmpl[c] >= 0 && p.genAmpl[c] <= 150);
        const std::optional<double> hz = ParseFrequency(p.genFreq[c]);
        Check(hz && *hz >= 1.0 && *hz <= 40000.0);
    }
    Check(p.sweep >= 1 && p.sweep <= 5);
    Check(p.syncSource == 0 || p.syncSource == 1);
    Check(p.syncPolarity == 0 || p.syncPolarity == 1);
    Check(p.syncLevel >= -2000 && p.syncLevel <= 2000);
    Check(p.syncPosition >= 0 && p.syncPosition <= 4000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Testing::FakeRemoteTarget target;
    if (size > 0) {
        target.portOpen = data[0] & 1;
        target.hold = data[0] & 2;
        target.settling = data[0] & 4;
        if (data[0] & 8) target.ShowFrame(SmallFrame());
    }
    ScpiSession session(target);
    LineSplitter splitter;
    std::vector<LineSplitter::Piece> pieces;
    // Chunks of a size the input chooses, as a socket might deliver them.
    const std::size_t chunk = size > 1 ? 1 + data[1] % 64 : 1;
    auto now = ScpiSession::Clock::time_point{};
    std::string out;
    for (std::size_t at = 2; at < size; at += chunk) {
        splitter.Append(reinterpret_cast<const char*>(data) + at, std::min(chunk, size - at),
                        pieces);
        for (LineSplitter::Piece& p : pieces) {
            if (p.refused)
                session.AddRefusal(-223, "line too long");
            else
                session.AddLine(std::move(p.line));
        }
        pieces.clear();
        session.Run(now, out);
        // Waits end: a frame comes, or the limit passes.
        if (session.Busy()) {
            target.ShowFrame(SmallFrame());
            target.settling = false;
            session.Run(now, out);
        }
        // A frame ends a line's wait for data; the limit ends any wait.
        for (int i = 0; i < 4 && session.Busy(); ++i) {
            now += ScpiSession::kWaitLimit;
            session.Run(now, out);
        }
        Check(!session.Busy());
        Check(out.empty() || out.back() == '\n');
        CheckPanel(target.Panel());
    }
    std::string errors;
    for (std::size_t i = 0; i <= ScpiErrorQueue::kCapacity; ++i) {
        session.AddLine("SYST:ERR?");
        errors.clear();
        session.Run(now, errors);
        Check(!errors.empty() && errors.back() == '\n');
    }
    Check(errors == "0,\"No error\"\n");
    return 0;
}
