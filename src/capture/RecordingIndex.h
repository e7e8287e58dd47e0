#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/SavedFrame.h"

namespace Varnel {

// Where each whole frame of a recording (our CSV with a frame column) starts,
// found once by reading the file through without keeping its samples, so a
// recording larger than memory can be stepped through a frame at a time.
// Building it is meant for a thread of its own: it reports the bytes read so
// far and stops early when asked.
class RecordingIndex {
public:
    // Reads `path` through. nullopt when it is not a recording (the reason in
    // `error`) or when `stop` was set. `grew`, when given, is called on the way (each megabyte or
    // so) with the index so far and how many of its frames are whole: all but the one being read.
    using Grew = std::function<void(const RecordingIndex&, std::size_t wholeFrames)>;
    static std::optional<RecordingIndex> Build(const std::filesystem::path& path,
                                               const std::atomic<bool>& stop,
                                               std::atomic<std::uint64_t>& bytesRead,
                                               std::string& error, const Grew& grew = {});
    // The same over any stream (from its current position).
    static std::optional<RecordingIndex> Build(std::istream& in, const std::atomic<bool>& stop,
                                               std::atomic<std::uint64_t>& bytesRead,
                                               std::string& error, const Grew& grew = {});

    // Whole frames: a last frame cut short (a recording that was killed) is
    // not one.
    std::size_t Frames() const { return m_offsets.size(); }
    std::uint64_t Offset(std::size_t frame) const { return m_offsets[frame]; }
    // When the frame came, in microseconds from the recording's start; none
    // for a recording whose frames carry no time.
    std::optional<std::int64_t> TimeMicros(std::size_t frame) const;

private:
    friend class BackgroundIndex;
    static constexpr std::int64_t kNoTime = INT64_MIN;
    void Add(std::uint64_t offset, std::int64_t time);
    void Drop();

    std::vector<std::uint64_t> m_offsets;  // of each frame's time line, else its first row
    std::vector<std::int64_t> m_times;     // kNoTime where a frame has none
};

// Builds a recording's index on a thread of its own. `done` is called on that
// thread once the index is there or the file turned out to be no recording;
// the owner takes the index on its own thread. Destroying it stops the scan
// and waits for the thread.
// Meanwhile the frames found so far can be read: `grew` is called on that
// thread each time a whole per cent more of the file has been read (and
// when the first frames are found), and SoFar gives them.
class BackgroundIndex {
public:
    BackgroundIndex(std::filesystem::path path, std::function<void()> done,
                    std::function<void()> grew = {});
    ~BackgroundIndex();
    BackgroundIndex(const BackgroundIndex&) = delete;
    BackgroundIndex& operator=(const BackgroundIndex&) = delete;

    bool Finished() const { return m_finished; }
    std::uint64_t BytesRead() const { return m_bytes; }
    // How much of the file has been read, 0 to 100.
    int PercentRead() const;
    // The whole frames found so far.
    RecordingIndex SoFar() const;
    // The index, once finished; nullopt for a file that is no recording.
    std::optional<RecordingIndex> Take();

private:
    void Publish(const RecordingIndex& sofar, std::size_t whole, const std::function<void()>& grew);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<std::uint64_t> m_bytes{0};
    std::uint64_t m_size = 0;  // the file's, when the scan began
    int m_percentTold = -1;    // on the thread: the last per cent `grew` was called for
    mutable std::mutex m_lock;
    RecordingIndex m_sofar;  // under m_lock
    std::optional<RecordingIndex> m_index;
    std::thread m_thread;
};

// What the plot's corner says of the frame at index `frame`: "Frame 3 of 172",
// with the frame's time when it has one ("Frame 3 of 172  12.40 s"). While
// the index is still being built, `indexingPercent` (0 to 100) says how far,
// and the frames are those found so far: "Frame 3  12.40 s  Indexing... 40 %".
std::string RecordingFrameText(std::size_t frame, std::size_t frames,
                               std::optional<std::int64_t> timeMicros = std::nullopt,
                               std::optional<int> indexingPercent = std::nullopt);

// Frame `frame` of the recording at `path`, read through its index alone.
CaptureRead ReadRecordingFrame(const std::filesystem::path& path, const RecordingIndex& index,
                               std::size_t frame);
CaptureRead ReadRecordingFrame(std::istream& in, const RecordingIndex& index, std::size_t frame);

}  // namespace Varnel
