/*
 * Plays a saved capture back one frame per call, either as board bytes (BuildFrame) or as volts
 * for the simulated inputs (NextInput). Open reads the first frame ahead into m_next; each call
 * uses that frame and then reads the one after it, so both methods advance the same position. A
 * sigrok session has a single frame, which stays in m_next and is repeated.
 */
#include "FrameReplay.h"

#include "protocol/FrameEncoder.h"

namespace Varnel::Sim {

bool FrameReplay::Open(const std::filesystem::path& path, std::string& error) {
    m_path = path;
    m_single = CaptureFormatFor(path) == CaptureFormat::Sigrok;
    if (m_single) {
        CaptureRead read = ReadCapture(path);
        if (!read.capture) {
            error = "cannot replay " + path.u8string() + ": " + read.error;
            return false;
        }
        m_next = std::move(read.capture);
        return true;
    }
    if (CaptureFormatFor(path) != CaptureFormat::Csv) {
        error = "cannot replay " + path.u8string() + ": give a .sr or .csv file";
        return false;
    }
    // Without a stream NextFromFile opens m_path afresh, so reading starts at the file's first
    // frame.
    m_in.reset();
    m_next = NextFromFile();
    if (!m_next) {
        const std::string why = m_reader ? m_reader->Error() : std::string("it cannot be read");
        error = "cannot replay " + path.u8string() + ": " + (why.empty() ? "no whole frame" : why);
        return false;
    }
    return true;
}

std::optional<SavedFrame> FrameReplay::NextFromFile() {
    // At the end (or at a damaged row) the file starts over; a file that
    // gave a frame once gives it again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first pass may find the reader at its end; the second then starts at the top. Two
        // passes are the limit, so a file without a frame ends in nothing instead of an endless
        // loop.
        if (!m_in) {
            m_in = std::make_unique<std::ifstream>(m_path, std::ios::binary);
            m_reader = std::make_unique<SampleCsvReader>(*m_in);
        }
        if (std::optional<SavedFrame> c = m_reader->Next()) return c;
        m_in.reset();
    }
    return std::nullopt;
}

bool FrameReplay::Foreign() const {
    return m_next && (m_next->clipped.has_value() || !m_next->probesKnown);
}

std::shared_ptr<const RecordedInput> FrameReplay::NextInput() {
    if (!m_next) return nullptr;
    if (m_single && m_input) return m_input;
    auto input = std::make_shared<RecordedInput>();
    const DecodedFrame& f = m_next->frame;
    input->secondsPerSample = RateOf(*m_next).SecondsPerSample();
    // Cutting both channels to the shorter one keeps them in step, sample for sample.
    const std::size_t n = std::min(f.channel1.size(), f.channel2.size());
    // A one-channel capture leaves volts[1] unfilled.
    for (int c = 0; c < m_next->channels && c < 2; ++c) {
        const std::vector<std::int16_t>& counts = c == 0 ? f.channel1 : f.channel2;
        const double volts = VoltsPerCount(f.header, c);
        input->volts[c].resize(n);
        for (std::size_t i = 0; i < n; ++i)
            input->volts[c][i] = static_cast<float>(counts[i] * volts);
    }
    if (m_single) {
        m_input = input;
    } else if (std::optional<SavedFrame> next = NextFromFile()) {
        m_next = std::move(next);
    }
    return input;
}

void FrameReplay::BuildFrame(std::vector<std::uint8_t>& out) {
    // Before Open has found a frame, nothing is appended to `out`.
    if (!m_next) return;
    const DecodedFrame& f = m_next->frame;
    const std::size_t n = std::min(f.channel1.size(), f.channel2.size());
    FrameHeader header = f.header;
    // The header must announce the pairs that really follow: with 1024 and 1000 samples, Points
    // becomes 1000.
    header.SetPoints(static_cast<std::uint32_t>(n));
    AppendFrameBytes(out, header, f.channel1.data(), f.channel2.data(), n);
    if (!m_single) {
        // Reading ahead comes after the append because `f` refers into m_next, which the move
        // replaces.
        std::optional<SavedFrame> next = NextFromFile();
        if (next) m_next = std::move(next);  // a file gone meanwhile: the last frame again
    }
}

}  // namespace Varnel::Sim
