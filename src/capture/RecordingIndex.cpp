#include "capture/RecordingIndex.h"

#include <fstream>
#include <string_view>

#include "capture/CaptureDetail.h"
#include "capture/SampleCsvReader.h"
#include "text/Translate.h"

namespace Varnel {

using namespace CaptureDetail;

namespace {

constexpr const char* kFramedColumns = "frame,index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V";

// The frame and index fields that start a row; false for anything else.
bool FrameAndIndex(std::string_view line, long long& frame, long long& index) {
    const std::size_t first = line.find(',');
    if (first == std::string_view::npos) return false;
    const std::size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos) return false;
    return ParseInt(line.substr(0, first), frame) &&
           ParseInt(line.substr(first + 1, second - first - 1), index);
}

}  // namespace

std::optional<RecordingIndex> RecordingIndex::Build(const std::filesystem::path& path,
                                                    const std::atomic<bool>& stop,
                                                    std::atomic<std::uint64_t>& bytesRead,
                                                    std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = Tr("It could not be read.");
        return std::nullopt;
    }
    return Build(in, stop, bytesRead, error);
}

std::optional<RecordingIndex> RecordingIndex::Build(std::istream& in, const std::atomic<bool>& stop,
                                                    std::atomic<std::uint64_t>& bytesRead,
                                                    std::string& error) {
    RecordingIndex index;
    std::vector<std::uint64_t> rows;  // rows of each frame, to find a cut last one
    std::uint64_t offset = 0;
    bool inRows = false;
    bool endedWithLineEnd = true;
    long long lastFrame = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::uint64_t start = offset;
        offset += line.size() + (in.eof() ? 0 : 1);
        endedWithLineEnd = !in.eof();
        if ((offset & 0xfffff) < line.size() + 1) {
            bytesRead = offset;
            if (stop) return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inRows) {
            if (line == kFramedColumns) {
                inRows = true;
            } else if (line.empty() || line.front() != '#') {
                error = Tr("It is not a Varnel recording (no frame column).");
                return std::nullopt;
            }
            continue;
        }
        long long frame = 0, row = 0;
        if (!FrameAndIndex(line, frame, row)) break;  // the reader stops there too
        if (index.m_offsets.empty() || row == 0 || frame != lastFrame) {
            index.m_offsets.push_back(start);
            rows.push_back(0);
        }
        lastFrame = frame;
        ++rows.back();
    }
    bytesRead = offset;
    // A last frame shorter than the one before, or cut inside a row, is not whole.
    if (!rows.empty() &&
        (!endedWithLineEnd || (rows.size() > 1 && rows.back() != rows[rows.size() - 2]))) {
        index.m_offsets.pop_back();
    }
    if (index.m_offsets.empty()) {
        error = Tr("It holds no whole frame.");
        return std::nullopt;
    }
    return index;
}

std::string RecordingFrameText(std::size_t frame, std::size_t frames) {
    return Fill(Tr("Frame %s of %s"), {std::to_string(frame + 1), std::to_string(frames)});
}

BackgroundIndex::BackgroundIndex(std::filesystem::path path, std::function<void()> done)
    : m_thread([this, path = std::move(path), done = std::move(done)] {
          std::string error;
          m_index = RecordingIndex::Build(path, m_stop, m_bytes, error);
          m_finished = true;
          if (!m_stop && done) done();
      }) {}

BackgroundIndex::~BackgroundIndex() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

std::optional<RecordingIndex> BackgroundIndex::Take() {
    if (!m_finished) return std::nullopt;
    return std::move(m_index);
}

CaptureRead ReadRecordingFrame(const std::filesystem::path& path, const RecordingIndex& index,
                               std::size_t frame) {
    if (frame >= index.Frames()) return Refuse(Tr("There is no such frame."));
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refuse(Tr("It could not be read."));
    return ReadRecordingFrame(in, index, frame);
}

CaptureRead ReadRecordingFrame(std::istream& in, const RecordingIndex& index, std::size_t frame) {
    if (frame >= index.Frames()) return Refuse(Tr("There is no such frame."));
    SampleCsvReader reader(in);
    reader.StartAt(index.Offset(frame));
    std::optional<SavedFrame> capture = reader.Next();
    if (!capture)
        return Refuse(reader.Error().empty() ? Tr("The frame is not whole.") : reader.Error());
    return {std::move(capture), {}};
}

}  // namespace Varnel
