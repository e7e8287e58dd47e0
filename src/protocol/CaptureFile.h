#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/FrameAssembler.h"
#include "protocol/SampleCsv.h"

namespace Varnel {

// The file formats a capture (one frame) is saved in, chosen by extension:
//   .sr   sigrok session (version 2): a zip that PulseView and sigrok-cli open,
//         with the samples in volts as little-endian 32-bit floats;
//   .wav  two channels of 32-bit float at the frame's sample rate, ±2048
//         counts (the plot's full height) as ±1.0, values beyond kept;
//   .csv  our sample file (SampleCsv.h).
enum class CaptureFormat { Sigrok, Wav, Csv };

// By extension, in any letter case; nullopt for anything else.
std::optional<CaptureFormat> CaptureFormatFor(const std::filesystem::path& path);
// "sr", "wav", "csv" (as typed on a command line); nullopt for anything else.
std::optional<CaptureFormat> CaptureFormatNamed(std::string_view name);

// A frame as it was on screen: the samples in counts with their header, and
// the probe factor of each channel (volts = counts * uV/count * probe / 1e6).
struct SavedFrame {
    DecodedFrame frame;
    int probeFactor1 = 1;
    int probeFactor2 = 1;
    int channels = 2;  // a file with one channel reads back with channel 2 at zero
};

// The file's bytes. EncodeSigrok returns nullopt only when the zip library fails.
// With `math`, M as it was on screen is written beside the channels: a third
// channel, or a last column. It is not read back: it is computed again from
// the channels.
std::optional<std::string> EncodeSigrok(const SavedFrame& capture,
                                        const MathColumn* math = nullptr);
std::string EncodeWav(const SavedFrame& capture);
// Any of the three; the CSV carries `about`'s comment lines.
std::optional<std::string> EncodeCapture(CaptureFormat format, const SampleCsvSource& about,
                                         const SavedFrame& capture,
                                         const MathColumn* math = nullptr);

// Writes the whole file or nothing (AtomicFile). On failure `error` says why.
bool WriteCapture(const std::filesystem::path& path, CaptureFormat format,
                  const SampleCsvSource& about, const SavedFrame& capture, std::string& error,
                  const MathColumn* math = nullptr);

// What reading a file gave: a frame, or a sentence for the user saying why not.
struct CaptureRead {
    std::optional<SavedFrame> capture;
    std::string error;
};

// A sigrok session with one or two analog channels (ours or another
// program's), from the file's bytes. Samples in volts become counts: exactly
// those we wrote for our own files, otherwise a scale that fits the largest
// value into the plot's height.
CaptureRead DecodeSigrok(std::string_view bytes);

// Reads our sample files, one frame at a time, without holding more than a
// frame: a recording of hours streams through it. Frames end where the next
// begins; a last frame cut short (a recording that was killed) is dropped.
class SampleCsvReader {
public:
    explicit SampleCsvReader(std::istream& in) : m_in(in) {}
    // The next whole frame; nullopt at the end or on a malformed file, with
    // Error() set in the second case.
    std::optional<SavedFrame> Next();
    const std::string& Error() const { return m_error; }

private:
    bool ReadPreamble();
    bool ParseRow(const std::string& line, long long& frameNo, long long& index,
                  long long& timeMicros, long long& c1, long long& c2, long long& v1Micro,
                  long long& v2Micro) const;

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
    std::uint32_t m_lastPoints = 0;
    std::string m_heldLine;  // the first row of the next frame, read ahead
};

// Opens a capture by its extension (.sr or .csv; of a recording, the first
// frame). Refuses files that are not captures, and frames of more than
// FrameHeader::kMaxPoints points, with a reason.
CaptureRead ReadCapture(const std::filesystem::path& path);

}  // namespace Varnel
