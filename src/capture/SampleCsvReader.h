#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "capture/SavedFrame.h"

namespace Varnel {

// Reads our sample files (SampleCsv.h), one frame at a time, without holding
// more than a frame: a recording of hours streams through it. Frames end where
// the next begins; a last frame cut short (a recording that was killed) is
// dropped.
class SampleCsvReader {
public:
    explicit SampleCsvReader(std::istream& in) : m_in(in) {}
    // The next whole frame; nullopt at the end or on a malformed file, with
    // Error() set in the second case.
    std::optional<SavedFrame> Next();
    const std::string& Error() const { return m_error; }
    // Reads the comment lines and the column line, then goes on at `offset`,
    // the first row of a frame (from RecordingIndex): a recording's frames
    // are read in any order.
    void StartAt(std::uint64_t offset);

private:
    // One row of samples: [frame,]index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V
    // with the decimals in millionths.
    struct Row {
        long long frame = 0;
        long long index = 0;
        long long timeMicros = 0;
        long long timePicos = 0;  // when the time has more than six places
        bool fineTime = false;
        long long counts[2] = {0, 0};
        long long microvolts[2] = {0, 0};
    };
    enum class RowRead {
        Row,      // a row, with more of the file after it
        LastRow,  // a row that the file ends with, without a line end
        End,      // the end of the file, or a row cut off at the very end
        Bad,      // a line that is no row; Error() says which
    };
    // The frame being read.
    struct Frame {
        SavedFrame capture;
        long long firstFrameNumber = 0;
        long long timeOfSecond = 0;   // microseconds at index 1: the sample interval
        long long picosOfSecond = 0;  // the same in picoseconds, from a finer time column
        long long uv[2] = {0, 0};     // microvolts per count, 0 until a sample shows it
    };

    bool ReadPreamble();
    bool ParseRow(const std::string& line, Row& row) const;
    RowRead ReadRow(Row& row, std::size_t rowNumber);
    bool StartsAnotherFrame(const Row& row, const Frame& frame) const;
    bool AddRow(const Row& row, Frame& frame);
    std::uint64_t CountRestOfFrame(const Frame& frame);
    void LearnScale(const Row& row, Frame& frame);
    std::optional<SavedFrame> FinishFrame(Frame& frame, bool fileEnded);
    std::optional<SavedFrame> Fail(std::string why);

    std::istream& m_in;
    std::string m_error;
    bool m_started = false;
    bool m_framed = false;
    bool m_mathColumn = false;
    bool m_done = false;
    int m_probe1 = 1;
    int m_probe2 = 1;
    long long m_commentUv1 = 0;  // microvolts per count the comment lines give
    long long m_commentUv2 = 0;
    bool m_probeInVoltsKnown[2] = {false, false};
    bool m_probeInVolts[2] = {false, false};  // an older file's volts at the probe tip
    std::uint32_t m_firstPoints = 0;
    SampleRate m_commentRate;
    bool m_probesUnknown =
        false;  // "probe unknown" in the comment lines  // "; rate N Hz" on the SampleInterval line
    std::uint32_t m_lastPoints = 0;
    std::array<std::string, 2> m_names;  // "; name A0" on the Ch lines
    // The "# Time:" line read before the next frame's first row.
    std::optional<std::int64_t> m_timeAhead;
    std::string m_line;      // the row being read
    std::string m_heldLine;  // the first row of the next frame, read ahead
};

}  // namespace Varnel
