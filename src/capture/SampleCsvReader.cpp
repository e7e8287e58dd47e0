#include "capture/SampleCsvReader.h"

#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "capture/CaptureDetail.h"
#include "capture/SampleCsv.h"
#include "text/Translate.h"

namespace Varnel {

using namespace CaptureDetail;

namespace {

enum class LineRead { Line, LastLine, End, TooLong };

// One line of at most `limit` characters, without its line end. LastLine: the
// file ended without a line end after it (a row cut off mid-write).
LineRead ReadLine(std::istream& in, std::string& line, std::size_t limit) {
    line.clear();
    std::istream::int_type c;
    while ((c = in.get()) != std::istream::traits_type::eof()) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LineRead::Line;
        }
        if (line.size() >= limit) return LineRead::TooLong;
        line += static_cast<char>(c);
    }
    return line.empty() ? LineRead::End : LineRead::LastLine;
}

constexpr std::size_t kMaxLine = 512;
constexpr const char* kColumns = "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V";

}  // namespace

bool SampleCsvReader::ReadPreamble() {
    m_started = true;
    std::string line;
    for (;;) {
        const LineRead r = ReadLine(m_in, line, kMaxLine);
        if (r != LineRead::Line) break;
        if (!line.empty() && line.front() == '#') {
            // "# Ch1: 500 uV/count; probe 10x", "# Points: 4096"
            const std::string_view l(line);
            const auto number = [&](std::string_view after, std::string_view until, auto& value) {
                const std::size_t at = l.find(after);
                if (at == std::string_view::npos) return;
                const std::string_view rest = l.substr(at + after.size());
                ParseInt(rest.substr(0, rest.find(until)), value);
            };
            if (l.substr(0, 7) == "# Ch1: ") {
                number("probe ", "x", m_probe1);
                number("# Ch1: ", " ", m_commentUv1);
            }
            if (l.substr(0, 7) == "# Ch2: ") {
                number("probe ", "x", m_probe2);
                number("# Ch2: ", " ", m_commentUv2);
            }
            if ((l.substr(0, 7) == "# Ch1: " || l.substr(0, 7) == "# Ch2: ") &&
                l.find("; probe unknown") != std::string_view::npos)
                m_probesUnknown = true;
            if (l.substr(0, 5) == "# Ch1" || l.substr(0, 5) == "# Ch2") {
                const std::size_t at = l.find("; name ");
                if (at != std::string_view::npos)
                    m_names[l[4] == '1' ? 0 : 1] = std::string(Trim(l.substr(at + 7)));
            }
            if (l.substr(0, 10) == "# Points: ") number("# Points: ", " ", m_firstPoints);
            if (l.substr(0, 18) == "# SampleInterval: ") {
                const std::size_t at = l.find("; rate ");
                const std::size_t hz = l.rfind(" Hz");
                if (at != std::string_view::npos && hz != std::string_view::npos && hz > at + 7)
                    m_commentRate = ParseSampleRateText(std::string(l.substr(at + 7, hz - at - 7)))
                                        .value_or(SampleRate{});
            }
            continue;
        }
        // A last column of M's values (one name, no comma) is read past.
        std::string columns = line;
        const std::size_t own = columns.find(kColumns);
        const std::size_t end = own == std::string::npos ? 0 : own + std::strlen(kColumns);
        if (own != std::string::npos && end < columns.size() && columns[end] == ',' &&
            columns.find(',', end + 1) == std::string::npos) {
            columns.resize(end);
            m_mathColumn = true;
        }
        if (columns == kColumns) return true;
        if (columns == std::string("frame,") + kColumns) {
            m_framed = true;
            return true;
        }
        m_mathColumn = false;
        break;
    }
    m_error = Tr("It is not a Varnel sample file (no column header line).");
    return false;
}

bool SampleCsvReader::ParseRow(const std::string& line, Row& row) const {
    std::string_view fields[8];
    const int want = (m_framed ? 7 : 6) + (m_mathColumn ? 1 : 0);
    int count = 0;
    std::string_view rest(line);
    while (count < want) {
        const std::size_t comma = rest.find(',');
        fields[count++] = rest.substr(0, comma);
        if (comma == std::string_view::npos) {
            rest = {};
            break;
        }
        rest.remove_prefix(comma + 1);
        if (count == want) return false;  // more fields than columns
    }
    if (count != want) return false;
    int k = 0;
    row.frame = 0;
    if (m_framed && !ParseInt(fields[k++], row.frame)) return false;
    // Times of a rate the board cannot make carry twelve places.
    row.fineTime = !ParseMicro(fields[k + 1], row.timeMicros);
    if (row.fineTime && !ParseDecimal(fields[k + 1], 12, 6, row.timePicos)) return false;
    return ParseInt(fields[k], row.index) && ParseInt(fields[k + 2], row.counts[0]) &&
           ParseInt(fields[k + 3], row.counts[1]) && ParseMicro(fields[k + 4], row.microvolts[0]) &&
           ParseMicro(fields[k + 5], row.microvolts[1]);
}

// The row held back from the last frame, else the next line of the file.
SampleCsvReader::RowRead SampleCsvReader::ReadRow(Row& row, std::size_t rowNumber) {
    LineRead r = LineRead::Line;
    if (!m_heldLine.empty()) {
        m_line.swap(m_heldLine);
        m_heldLine.clear();
    } else {
        // Comment lines between frames are passed over; a recording's say
        // when the frame after them came.
        for (;;) {
            r = ReadLine(m_in, m_line, kMaxLine);
            if (r != LineRead::Line || m_line.empty() || m_line.front() != '#') break;
            if (const std::optional<std::int64_t> time = ParseFrameTime(m_line)) m_timeAhead = time;
        }
    }
    if (r == LineRead::End) return RowRead::End;
    if (r != LineRead::TooLong && ParseRow(m_line, row))
        return r == LineRead::LastLine ? RowRead::LastRow : RowRead::Row;
    // A row cut off at the very end is what a killed recording leaves.
    if (r == LineRead::LastLine) return RowRead::End;
    m_error = Fill(Tr("Row %s of a frame cannot be read."), {std::to_string(rowNumber)});
    return RowRead::Bad;
}

// A frame ends where the index starts again or, with a frame column, where
// the frame number changes.
bool SampleCsvReader::StartsAnotherFrame(const Row& row, const Frame& frame) const {
    return !frame.capture.frame.channel1.empty() &&
           (row.index == 0 || row.frame != frame.firstFrameNumber);
}

// Appends the row's samples to the frame; false (with Error() set) for a row
// out of place or one too many for a frame.
bool SampleCsvReader::AddRow(const Row& row, Frame& frame) {
    DecodedFrame& f = frame.capture.frame;
    const std::size_t n = f.channel1.size();
    if (n == 0) {
        frame.firstFrameNumber = row.frame;
        frame.capture.timeMicros = m_timeAhead;
        m_timeAhead.reset();
    }
    const auto fits = [](long long c) { return c >= -32768 && c <= 32767; };
    if (row.index != static_cast<long long>(n) || !fits(row.counts[0]) || !fits(row.counts[1])) {
        m_error = Fill(Tr("Row %s of a frame is out of order."), {std::to_string(n)});
        return false;
    }
    if (n >= FrameHeader::kMaxPoints) {
        m_error = TooManyPoints(n + 1 + CountRestOfFrame(frame));
        return false;
    }
    if (row.index == 1) {
        frame.timeOfSecond = row.fineTime ? 0 : row.timeMicros;
        frame.picosOfSecond = row.fineTime ? row.timePicos : 0;
    }
    LearnScale(row, frame);
    f.channel1.push_back(static_cast<std::int16_t>(row.counts[0]));
    f.channel2.push_back(static_cast<std::int16_t>(row.counts[1]));
    return true;
}

// The rows after this one that still belong to the frame, read and counted,
// not kept: a refusal for size gives the frame's true length.
std::uint64_t SampleCsvReader::CountRestOfFrame(const Frame& frame) {
    std::uint64_t rows = 0;
    for (;;) {
        Row row;
        const RowRead got = ReadRow(row, 0);
        if (got == RowRead::End || got == RowRead::Bad || StartsAnotherFrame(row, frame))
            return rows;
        ++rows;
        if (got == RowRead::LastRow) return rows;
    }
}

// The scale of each channel, from the first sample that is not zero.
void SampleCsvReader::LearnScale(const Row& row, Frame& frame) {
    const int probe[2] = {frame.capture.probeFactor1, frame.capture.probeFactor2};
    const long long commentUv[2] = {m_commentUv1, m_commentUv2};
    for (int ch = 0; ch < 2; ++ch) {
        long long& uv = frame.uv[ch];
        if (uv != 0 || row.counts[ch] == 0) continue;
        uv = std::llabs(row.microvolts[ch]) / std::llabs(row.counts[ch]);
        // Files written before the volts left the probe out give them at
        // the probe tip: there the first frame's volts are the comment's
        // microvolts per count times the probe, and so are the rest.
        if (!m_probeInVoltsKnown[ch]) {
            m_probeInVoltsKnown[ch] = true;
            m_probeInVolts[ch] = probe[ch] > 1 && commentUv[ch] > 0 && uv % probe[ch] == 0 &&
                                 uv / probe[ch] == commentUv[ch];  // no product: it could overflow
        }
        if (m_probeInVolts[ch]) uv /= probe[ch];
    }
}

// The frame as read, if it is whole, with the header its rows give.
std::optional<SavedFrame> SampleCsvReader::FinishFrame(Frame& frame, bool fileEnded) {
    DecodedFrame& f = frame.capture.frame;
    const std::size_t n = f.channel1.size();
    if (fileEnded) m_done = true;
    if (n == 0) {
        if (!m_error.empty() || m_lastPoints == 0) m_error = Tr("It holds no samples.");
        return std::nullopt;
    }
    // At the end of the file only a frame as long as the one before it (or as
    // the comment says, for the first) is whole.
    const std::uint32_t expected = m_lastPoints ? m_lastPoints : m_firstPoints;
    if (fileEnded && expected && n != expected) {
        if (m_lastPoints == 0) m_error = Tr("Its only frame is cut short.");
        return std::nullopt;
    }
    if (n < FrameHeader::kMinPoints) return Fail(TooFewPoints(n));
    m_lastPoints = static_cast<std::uint32_t>(n);
    long long interval =
        frame.timeOfSecond > 0 && frame.timeOfSecond < 4000000000LL ? frame.timeOfSecond : 1;
    // A finer rate: the one the file names, else the one its time column gives.
    SampleRate& rate = frame.capture.rate;
    if (m_commentRate.Known())
        rate = m_commentRate;
    else if (frame.picosOfSecond > 0)
        rate = SampleRate::Fraction(1000000000000ull, std::uint64_t(frame.picosOfSecond));
    if (rate.Known()) interval = HeaderIntervalFor(rate);
    auto clampUv = [](long long v) {
        return static_cast<std::uint32_t>(std::clamp<long long>(v, 1, 4000000000LL));
    };
    f.header = MakeHeader(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(interval),
                          clampUv(frame.uv[0]), clampUv(frame.uv[1]));
    return std::move(frame.capture);
}

std::optional<SavedFrame> SampleCsvReader::Fail(std::string why) {
    if (!why.empty()) m_error = std::move(why);
    m_done = true;
    return std::nullopt;
}

void SampleCsvReader::StartAt(std::uint64_t offset) {
    if (!m_started && !ReadPreamble()) {
        m_done = true;
        return;
    }
    m_in.clear();
    m_in.seekg(static_cast<std::streamoff>(offset));
    m_heldLine.clear();
    m_timeAhead.reset();
    m_done = !m_in;
}

std::optional<SavedFrame> SampleCsvReader::Next() {
    if (m_done) return std::nullopt;
    if (!m_started && !ReadPreamble()) return Fail({});
    Frame frame;
    frame.capture.probeFactor1 = m_probe1 > 0 && m_probe1 <= 1000 ? m_probe1 : 1;
    frame.capture.probeFactor2 = m_probe2 > 0 && m_probe2 <= 1000 ? m_probe2 : 1;
    frame.capture.probesKnown = !m_probesUnknown;
    frame.capture.names = m_names;
    for (;;) {
        Row row;
        const RowRead got = ReadRow(row, frame.capture.frame.channel1.size());
        if (got == RowRead::End) return FinishFrame(frame, true);
        if (got == RowRead::Bad) return Fail({});
        if (StartsAnotherFrame(row, frame)) {
            m_heldLine = m_line;
            return FinishFrame(frame, false);
        }
        if (!AddRow(row, frame)) return Fail({});
        if (got == RowRead::LastRow) return FinishFrame(frame, true);
    }
}

}  // namespace Varnel
