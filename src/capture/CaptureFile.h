#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "capture/SampleCsv.h"
#include "capture/SavedFrame.h"

namespace Varnel {

// The file formats a capture (one frame) is saved in, chosen by extension:
//   .sr   sigrok session (SigrokSession.h);
//   .wav  two channels of 32-bit float (WavFile.h);
//   .csv  our sample file (SampleCsv.h, read by SampleCsvReader.h).
enum class CaptureFormat { Sigrok, Wav, Csv };

// By extension, in any letter case; nullopt for anything else.
std::optional<CaptureFormat> CaptureFormatFor(const std::filesystem::path& path);
// "sr", "wav", "csv" (as typed on a command line); nullopt for anything else.
std::optional<CaptureFormat> CaptureFormatNamed(std::string_view name);

// The file's bytes in any of the three; the CSV carries `about`'s comment
// lines. nullopt only when the zip library fails. With `math`, M as it was on
// screen is written beside the channels: a third sigrok channel or a last
// CSV column (a WAV file keeps its two channels).
std::optional<std::string> EncodeCapture(CaptureFormat format, const SampleCsvSource& about,
                                         const SavedFrame& capture,
                                         const MathColumn* math = nullptr);

// Writes the whole file or nothing (AtomicFile). On failure `error` says why.
bool WriteCapture(const std::filesystem::path& path, CaptureFormat format,
                  const SampleCsvSource& about, const SavedFrame& capture, std::string& error,
                  const MathColumn* math = nullptr);

// Opens a capture by its extension (.sr or .csv; of a recording, the first
// frame). Refuses files that are not captures, and frames of more than
// FrameHeader::kMaxPoints points, with a reason.
CaptureRead ReadCapture(const std::filesystem::path& path);

}  // namespace Varnel
