#include "capture/Recorder.h"

#include <cstdio>
#include <system_error>

#include "settings/AtomicFile.h"
#include "text/Translate.h"

namespace Varnel {

namespace {

// Past this much buffered text a frame goes out at once rather than waiting
// for the second to pass: one 32768-point frame is about 1.6 MB of rows.
constexpr std::size_t kFlushBytes = 4u << 20;

}  // namespace

bool Recorder::Start(const std::filesystem::path& path, const SampleCsvSource& about,
                     Clock::time_point now) {
    Stop();
    m_path = path;
    m_about = about;
    m_error.clear();
    m_pending.clear();
    m_frameEnds.clear();
    m_preambleDone = false;
    m_frames = 0;
    m_bytes = 0;
    m_savedFrames = 0;
    m_savedBytes = 0;
    m_fileGone = false;
    m_started = now;
    m_lastFlush = now;
    // Opening a FIFO would wait for a reader, and a device is no recording.
    if (const std::string why = NotARegularFile(path); !why.empty()) {
        m_error = Fill(Tr("Could not create %s."), {path.u8string()}) + " " + why;
        return false;
    }
    m_out.open(path, std::ios::binary | std::ios::trunc);
    if (!m_out.is_open()) {
        m_error = Fill(Tr("Could not create %s"), {path.u8string()});
        return false;
    }
    return true;
}

bool Recorder::Add(const DecodedFrame& frame, int probeFactor1, int probeFactor2,
                   Clock::time_point now) {
    if (!IsRecording()) return false;
    const std::size_t before = m_pending.size();
    if (!m_preambleDone) {
        m_about.probeFactor1 = probeFactor1;
        m_about.probeFactor2 = probeFactor2;
        m_pending += SampleCsvPreamble(m_about, frame.header, true);
        m_preambleDone = true;
    }
    // Frame numbers start at 0; a file longer than INT_MAX frames (years at
    // 20 frames a second) would wrap, which the reader tolerates.
    // When it came, so it can be played back at the pace it was recorded.
    AppendFrameTime(m_pending, std::chrono::duration_cast<std::chrono::microseconds>(
                                   (now > m_started ? now : m_started) - m_started)
                                   .count());
    AppendSampleCsvRows(m_pending, frame, static_cast<int>(m_frames & 0x7fffffff));
    m_bytes += m_pending.size() - before;
    m_frameEnds.push_back(m_pending.size());
    ++m_frames;
    if (m_pending.size() >= kFlushBytes) return Flush(now);
    return Tick(now);
}

bool Recorder::Tick(Clock::time_point now) {
    if (!IsRecording()) return false;
    if (now - m_lastFlush < std::chrono::seconds(1)) return true;
    return Flush(now);
}

bool Recorder::Flush(Clock::time_point now) {
    m_lastFlush = now;
    // An open file outlives its folder on POSIX systems: without this check a
    // recording into a removed folder would go on writing into nothing.
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec)) {
        m_fileGone = true;
        m_savedFrames = 0;
        return Fail(Fill(Tr("The file %s is gone (was its folder removed?)"), {m_path.u8string()}));
    }
    // A frame at a time, so a failure leaves whole frames before it.
    std::size_t from = 0;
    for (const std::size_t end : m_frameEnds) {
        m_out.write(m_pending.data() + from, static_cast<std::streamsize>(end - from));
        m_out.flush();
        if (!m_out)
            return Fail(Fill(Tr("Could not write %s (is the disk full?)"), {m_path.u8string()}));
        m_savedBytes += end - from;
        ++m_savedFrames;
        from = end;
    }
    m_pending.clear();
    m_frameEnds.clear();
    return true;
}

bool Recorder::Fail(const std::string& why) {
    m_error = why;
    m_pending.clear();
    m_frameEnds.clear();
    m_out.close();
    m_out.clear();
    // What a failed write left of a frame goes: the file ends at a frame's end.
    if (!m_fileGone) {
        std::error_code ec;
        std::filesystem::resize_file(m_path, m_savedBytes, ec);
    }
    return false;
}

void Recorder::Stop() {
    if (!IsRecording()) return;
    Flush(Clock::now() > m_lastFlush ? Clock::now() : m_lastFlush);
    if (m_out.is_open()) {
        m_out.close();
        m_out.clear();
    }
}

std::chrono::seconds Recorder::Elapsed(Clock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::seconds>(now - m_started);
}

std::string RecordingKeptText(const Recorder& recorder) {
    if (recorder.FileGone()) return Tr("Nothing of the recording was kept.");
    const std::string name = recorder.Path().filename().u8string();
    const std::uint64_t frames = recorder.SavedFrames();
    if (frames == 0) return Fill(Tr("%s holds no whole frame."), {name});
    return Fill(frames == 1
                    ? Tr("%s holds the %s whole frame written before; it can be opened.")
                    : Tr("%s holds the %s whole frames written before; they can be opened."),
                {name, std::to_string(frames)});
}

std::string RecordingIndicator(std::chrono::seconds elapsed, std::uint64_t frames,
                               std::uint64_t bytes) {
    const long long s = elapsed.count() < 0 ? 0 : static_cast<long long>(elapsed.count());
    // Megabytes in integers, so the decimal point is a full stop in any locale;
    // whole megabytes once past 100 keep the indicator from growing wider.
    const unsigned long long tenths = bytes / 100000;
    char size[32];
    if (tenths < 1000) {
        std::snprintf(size, sizeof size, "%llu.%llu MB", tenths / 10, tenths % 10);
    } else {
        std::snprintf(size, sizeof size, "%llu MB",
                      static_cast<unsigned long long>((bytes + 500000) / 1000000));
    }
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    // The words from the window's language, filled in without printf: a
    // catalog's text is never a format the C library reads.
    return Fill(Tr("REC %s  %s frames  %s"), {clock, std::to_string(frames), size});
}

}  // namespace Varnel
