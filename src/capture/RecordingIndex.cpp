/*
 * Finds the byte offset at which each whole frame of a recording starts, so that one frame can
 * later be read without the ones before it. Build scans the lines once and keeps an offset and a
 * time per frame. BackgroundIndex runs that scan on its own thread: Publish copies finished frames
 * under m_lock for SoFar, atomics carry progress and the stop request, and Take hands over the
 * result. ReadRecordingFrame then seeks to an offset and lets SampleCsvReader parse the rows, so
 * scan and reader must agree on where a frame begins.
 */
#include "capture/RecordingIndex.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "capture/CaptureDetail.h"
#include "capture/SampleCsv.h"
#include "capture/SampleCsvReader.h"
#include "text/Translate.h"

namespace Varnel {

using namespace CaptureDetail;

namespace {

// Build compares the whole line with this, so a column line with anything after ch2_V, such as a
// math column, is refused.
constexpr const char* kFramedColumns = "frame,index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V";

// The frame and index fields that start a row; false for anything else.
bool FrameAndIndex(std::string_view line, long long& frame, long long& index) {
    const std::size_t first = line.find(',');
    if (first == std::string_view::npos) return false;
    // The comma after the index is required: a row cut to "3,17" from "3,1742,..." would otherwise
    // pass as row 17.
    const std::size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos) return false;
    return ParseInt(line.substr(0, first), frame) &&
           ParseInt(line.substr(first + 1, second - first - 1), index);
}

}  // namespace

std::optional<RecordingIndex> RecordingIndex::Build(const std::filesystem::path& path,
                                                    const std::atomic<bool>& stop,
                                                    std::atomic<std::uint64_t>& bytesRead,
                                                    std::string& error, const Grew& grew) {
    // Binary, because Build adds up line lengths to get file offsets; text mode on Windows would
    // hide each '\r' and the offsets would drift.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = Tr("It could not be read.");
        return std::nullopt;
    }
    return Build(in, stop, bytesRead, error, grew);
}

void RecordingIndex::Add(std::uint64_t offset, std::int64_t time) {
    m_offsets.push_back(offset);
    m_times.push_back(time);
}

// Needs at least one frame, as pop_back on an empty vector is undefined; both vectors shrink
// together so one frame number fits both.
void RecordingIndex::Drop() {
    m_offsets.pop_back();
    m_times.pop_back();
}

std::optional<std::int64_t> RecordingIndex::TimeMicros(std::size_t frame) const {
    if (frame >= m_times.size() || m_times[frame] == kNoTime) return std::nullopt;
    return m_times[frame];
}

std::optional<RecordingIndex> RecordingIndex::Build(std::istream& in, const std::atomic<bool>& stop,
                                                    std::atomic<std::uint64_t>& bytesRead,
                                                    std::string& error, const Grew& grew) {
    RecordingIndex index;
    std::vector<std::uint64_t> rows;  // rows of each frame, to find a cut last one
    std::uint64_t offset = 0;
    bool inRows = false;
    bool endedWithLineEnd = true;
    long long lastFrame = 0;
    // A "# Time:" line read: where it starts and what it says, for the frame
    // whose first row comes next.
    std::int64_t timeAhead = kNoTime;
    std::uint64_t timeOffset = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::uint64_t start = offset;
        // getline takes off the '\n', so one byte is added back unless the file ended without it.
        // A '\r' is still in the line here and is counted; it must not be stripped before this.
        offset += line.size() + (in.eof() ? 0 : 1);
        endedWithLineEnd = !in.eof();
        // True when this line crossed a multiple of 1 MiB: a 60-character line ending at offset
        // 1048600 leaves 24 in the low 20 bits, less than 61. Progress, the stop request and
        // `grew` are handled only here, which keeps them off the path of ordinary rows.
        if ((offset & 0xfffff) < line.size() + 1) {
            bytesRead = offset;
            if (stop) return std::nullopt;
            if (grew && index.Frames() > 1) grew(index, index.Frames() - 1);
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
        if (!line.empty() && line.front() == '#') {
            // The reader passes over comment lines too.
            if (const std::optional<std::int64_t> time = ParseFrameTime(line)) {
                timeAhead = *time;
                timeOffset = start;
            }
            continue;
        }
        long long frame = 0, row = 0;
        if (!FrameAndIndex(line, frame, row)) break;  // the reader stops there too
        // The same rule as the reader's StartsAnotherFrame: index 0 separates two frames even if
        // they carry the same number.
        if (index.m_offsets.empty() || row == 0 || frame != lastFrame) {
            // A frame's time line is where reading it starts.
            index.Add(timeAhead != kNoTime ? timeOffset : start, timeAhead);
            rows.push_back(0);
        }
        // Cleared after every row, so a time line counts only for a frame whose first row follows
        // it.
        timeAhead = kNoTime;
        lastFrame = frame;
        ++rows.back();
    }
    bytesRead = offset;
    // A last frame shorter than the one before, or cut inside a row, is not whole.
    if (!rows.empty() &&
        (!endedWithLineEnd || (rows.size() > 1 && rows.back() != rows[rows.size() - 2]))) {
        // With 4096, 4096 and 1000 rows the third frame goes. A lone frame has no neighbour to
        // compare with, so only its line end is checked here.
        index.Drop();
    }
    if (index.m_offsets.empty()) {
        error = Tr("It holds no whole frame.");
        return std::nullopt;
    }
    return index;
}

std::string RecordingFrameText(std::size_t frame, std::size_t frames,
                               std::optional<std::int64_t> timeMicros,
                               std::optional<int> indexingPercent) {
    std::string text = indexingPercent ? Fill(Tr("Frame %s"), {std::to_string(frame + 1)})
                                       : Fill(Tr("Frame %s of %s"),
                                              {std::to_string(frame + 1), std::to_string(frames)});
    if (timeMicros) {
        // Hundredths of a second, rounded, with a full stop in any language
        // as the other figures of the plot.
        const long long hundredths = (*timeMicros + (*timeMicros < 0 ? -5000 : 5000)) / 10000;
        const long long magnitude = hundredths < 0 ? -hundredths : hundredths;
        char clock[40];
        std::snprintf(clock, sizeof clock, "%s%lld.%02lld s", hundredths < 0 ? "-" : "",
                      magnitude / 100, magnitude % 100);
        text += "  ";
        text += clock;
    }
    if (indexingPercent)
        text += "  " + Fill(Tr("Indexing... %s"), {std::to_string(*indexingPercent) + " %"});
    return text;
}

BackgroundIndex::BackgroundIndex(std::filesystem::path path, std::function<void()> done,
                                 std::function<void()> grew) {
    std::error_code ec;
    m_size = std::filesystem::file_size(path, ec);
    // On failure file_size returns the largest value, not zero; 0 makes PercentRead stay at 0
    // until the scan ends.
    if (ec) m_size = 0;
    // Started last, once m_size is set, since Publish reads it on the new thread. `done` and
    // `grew` run on that thread and must not destroy this object: the destructor would then join
    // the thread from within itself.
    m_thread =
        std::thread([this, path = std::move(path), done = std::move(done), grew = std::move(grew)] {
            std::string error;
            std::optional<RecordingIndex> index = RecordingIndex::Build(
                path, m_stop, m_bytes, error,
                [this, &grew](const RecordingIndex& sofar, std::size_t whole) {
                    Publish(sofar, whole, grew);
                });
            {
                const std::lock_guard<std::mutex> hold(m_lock);
                m_index = std::move(index);
            }
            // Set after m_index is stored, so whoever sees it true finds the result in place.
            m_finished = true;
            if (!m_stop && done) done();
        });
}

BackgroundIndex::~BackgroundIndex() {
    // Before the join, or the scan would run to the end of the file; it notices the flag at the
    // next megabyte mark.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

int BackgroundIndex::PercentRead() const {
    if (m_finished) return 100;
    if (m_size == 0) return 0;
    const std::uint64_t read = m_bytes;
    // Capped because a file still being recorded can grow past the size noted at the start. With
    // 1048600 of 2000000 bytes read this gives 52.
    return static_cast<int>(std::min<std::uint64_t>(100, read * 100 / m_size));
}

// Runs on the scan's thread. `whole` leaves out the frame still being read, the only one Build may
// drop at the end, so a published frame is not taken back. With 16 frames held and 32 whole,
// frames 16 to 31 are copied.
void BackgroundIndex::Publish(const RecordingIndex& sofar, std::size_t whole,
                              const std::function<void()>& grew) {
    std::size_t before = 0;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        before = m_sofar.Frames();
        // Only what is new: the frames found before stay as they were.
        if (whole > before) {
            const auto from = static_cast<std::ptrdiff_t>(before);
            const auto to = static_cast<std::ptrdiff_t>(whole);
            m_sofar.m_offsets.insert(m_sofar.m_offsets.end(), sofar.m_offsets.begin() + from,
                                     sofar.m_offsets.begin() + to);
            m_sofar.m_times.insert(m_sofar.m_times.end(), sofar.m_times.begin() + from,
                                   sofar.m_times.begin() + to);
        }
    }
    // Told once a per cent, and as soon as there are frames to step through.
    const int percent = PercentRead();
    // Called after the lock is released, so `grew` may call SoFar, which takes the same lock.
    // m_percentTold starts at -1, so the first call gets through even at 0 per cent.
    if (grew && (percent != m_percentTold || (before < 2 && whole >= 2))) {
        m_percentTold = percent;
        grew();
    }
}

RecordingIndex BackgroundIndex::SoFar() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    // The finished index is preferred because m_sofar lacks at least the frame that was open at
    // the last Publish.
    if (m_finished && m_index) return *m_index;
    return m_sofar;
}

std::optional<RecordingIndex> BackgroundIndex::Take() {
    // nullopt also means "not a recording", so ask Finished() first to tell the two apart. The
    // index is moved out, and the caller owns it from then on.
    if (!m_finished) return std::nullopt;
    const std::lock_guard<std::mutex> hold(m_lock);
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
    // StartAt first reads the preamble from the stream's current position, for the probes and
    // columns, then seeks; `in` must therefore stand at the start of the file. The offset may be
    // that of a time line, which gives the frame its time.
    reader.StartAt(index.Offset(frame));
    std::optional<SavedFrame> capture = reader.Next();
    // The reader can stop without a reason, for example after a failed seek, so a general text
    // fills in.
    if (!capture)
        return Refuse(reader.Error().empty() ? Tr("The frame is not whole.") : reader.Error());
    return {std::move(capture), {}};
}

}  // namespace Varnel
