#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/SampleCsv.h"
#include "protocol/FrameAssembler.h"

namespace Varnel {

// Writes every frame it is given to one growing sample file (CSV with a frame
// column), for recordings of hours. Nothing of a frame is kept after it is
// written, so memory stays flat however long it runs. Unlike saved captures
// the file is appended to in place: the data reaches the operating system at
// least once a second, so a program killed mid-recording leaves a file whose
// complete frames can be read back (a torn last row is skipped by the reader).
//
// A write that fails (full disk) or a file that disappears (folder removed,
// stick pulled) stops the recording; Error() then says why. Frames go to the
// system one whole frame at a time, and after a failed write the file is cut
// back to the last whole frame, so it ends at a frame's end and SavedFrames()
// is what it holds; a file that has gone (FileGone) holds nothing.
class Recorder {
public:
    using Clock = std::chrono::steady_clock;

    Recorder() = default;
    ~Recorder() { Stop(); }  // closing the program keeps the recording whole
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts a new recording into `path`, replacing a file of that name.
    // Returns false (and sets Error) when the file cannot be created.
    bool Start(const std::filesystem::path& path, const SampleCsvSource& about,
               Clock::time_point now);
    // Appends one frame with the probes in use now. False once stopped.
    bool Add(const DecodedFrame& frame, int probeFactor1, int probeFactor2, Clock::time_point now);
    // Hands what is buffered to the system when a second has passed since the
    // last time, and checks that the file is still there. Call it often (each
    // timer tick); false once stopped.
    bool Tick(Clock::time_point now);
    // Writes out the rest and closes the file. Safe to call when not recording.
    void Stop();

    bool IsRecording() const { return m_out.is_open(); }
    const std::string& Error() const { return m_error; }
    const std::filesystem::path& Path() const { return m_path; }
    std::uint64_t Frames() const { return m_frames; }
    // Whole frames in the file: those handed to the system without a failure.
    std::uint64_t SavedFrames() const { return m_savedFrames; }
    bool FileGone() const { return m_fileGone; }
    std::uint64_t Bytes() const { return m_bytes; }
    std::chrono::seconds Elapsed(Clock::time_point now) const;

private:
    bool Flush(Clock::time_point now);
    bool Fail(const std::string& why);

    std::filesystem::path m_path;
    std::ofstream m_out;
    std::string m_pending;                 // rows not yet handed to the stream; reused
    std::vector<std::size_t> m_frameEnds;  // where each frame in m_pending ends
    std::string m_error;
    bool m_preambleDone = false;
    SampleCsvSource m_about;
    std::uint64_t m_frames = 0;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_savedFrames = 0;
    std::uint64_t m_savedBytes = 0;  // the file's length up to its last whole frame
    bool m_fileGone = false;
    Clock::time_point m_started{};
    Clock::time_point m_lastFlush{};
};

// What a stopped recording left, in the frames really in its file: "run.csv
// holds the 5 whole frames written before; they can be opened.", or that
// nothing was kept when the file has gone.
std::string RecordingKeptText(const Recorder& recorder);

// "REC 01:02:03  1234 frames  12.3 MB": what the plot shows while recording.
std::string RecordingIndicator(std::chrono::seconds elapsed, std::uint64_t frames,
                               std::uint64_t bytes);

}  // namespace Varnel
