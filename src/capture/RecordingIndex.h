#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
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
    // `error`) or when `stop` was set.
    static std::optional<RecordingIndex> Build(const std::filesystem::path& path,
                                               const std::atomic<bool>& stop,
                                               std::atomic<std::uint64_t>& bytesRead,
                                               std::string& error);
    // The same over any stream (from its current position).
    static std::optional<RecordingIndex> Build(std::istream& in, const std::atomic<bool>& stop,
                                               std::atomic<std::uint64_t>& bytesRead,
                                               std::string& error);

    // Whole frames: a last frame cut short (a recording that was killed) is
    // not one.
    std::size_t Frames() const { return m_offsets.size(); }
    std::uint64_t Offset(std::size_t frame) const { return m_offsets[frame]; }

private:
    std::vector<std::uint64_t> m_offsets;  // of each frame's first row
};

// Builds a recording's index on a thread of its own. `done` is called on that
// thread once the index is there or the file turned out to be no recording;
// the owner takes the index on its own thread. Destroying it stops the scan
// and waits for the thread.
class BackgroundIndex {
public:
    BackgroundIndex(std::filesystem::path path, std::function<void()> done);
    ~BackgroundIndex();
    BackgroundIndex(const BackgroundIndex&) = delete;
    BackgroundIndex& operator=(const BackgroundIndex&) = delete;

    bool Finished() const { return m_finished; }
    std::uint64_t BytesRead() const { return m_bytes; }
    // The index, once finished; nullopt for a file that is no recording.
    std::optional<RecordingIndex> Take();

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<std::uint64_t> m_bytes{0};
    std::optional<RecordingIndex> m_index;
    std::thread m_thread;
};

// "Frame 3 of 172" for the frame at index 2: what the plot's corner says.
std::string RecordingFrameText(std::size_t frame, std::size_t frames);

// Frame `frame` of the recording at `path`, read through its index alone.
CaptureRead ReadRecordingFrame(const std::filesystem::path& path, const RecordingIndex& index,
                               std::size_t frame);
CaptureRead ReadRecordingFrame(std::istream& in, const RecordingIndex& index, std::size_t frame);

}  // namespace Varnel
