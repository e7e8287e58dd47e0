/*
 * Routes a capture to the encoder or reader of its format and turns failures into sentences for
 * the user. For writing, the whole file is first built in memory, so a failed encoding never
 * reaches the disk. For reading, the path's extension alone decides the format; WAV is recognised
 * there but refused, as it is only written.
 */
#include "capture/CaptureFile.h"

#include <cctype>
#include <fstream>

#include "capture/CaptureDetail.h"
#include "capture/SampleCsvReader.h"
#include "capture/SigrokSession.h"
#include "capture/WavFile.h"
#include "settings/AtomicFile.h"
#include "text/Translate.h"

namespace Varnel {

using CaptureDetail::Refuse;

namespace {

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char holds for non-ASCII bytes,
    // hence the unsigned cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<CaptureFormat> CaptureFormatFor(const std::filesystem::path& path) {
    const std::string ext = Lower(path.extension().u8string());
    if (ext == ".sr") return CaptureFormat::Sigrok;
    if (ext == ".wav") return CaptureFormat::Wav;
    if (ext == ".csv") return CaptureFormat::Csv;
    return std::nullopt;
}

// Unlike the extension lookup, this match is exact: no dot and lower case only, so "CSV" gives
// nothing.
std::optional<CaptureFormat> CaptureFormatNamed(std::string_view name) {
    if (name == "sr") return CaptureFormat::Sigrok;
    if (name == "wav") return CaptureFormat::Wav;
    if (name == "csv") return CaptureFormat::Csv;
    return std::nullopt;
}

// The math column goes into sigrok and CSV files; the WAV encoder is not given it.
std::optional<std::string> EncodeCapture(CaptureFormat format, const SampleCsvSource& about,
                                         const SavedFrame& capture, const MathColumn* math) {
    switch (format) {
        case CaptureFormat::Sigrok:
            return EncodeSigrok(capture, math);
        case CaptureFormat::Wav:
            return EncodeWav(capture);
        case CaptureFormat::Csv: {
            // Works on a copy, so the caller's description stays as it was. Probe factors and
            // names come from the capture itself, so the file describes the frame being saved.
            SampleCsvSource source = about;
            source.probeFactor1 = capture.probeFactor1;
            source.probeFactor2 = capture.probeFactor2;
            source.probesKnown = capture.probesKnown;
            source.names = capture.names;
            return FormatSampleCsv(source, capture.frame, math, capture.rate);
        }
    }
    return std::nullopt;
}

// The format is the caller's choice and is not compared with the path's extension. `error` is set
// only when the result is false.
bool WriteCapture(const std::filesystem::path& path, CaptureFormat format,
                  const SampleCsvSource& about, const SavedFrame& capture, std::string& error,
                  const MathColumn* math) {
    const std::optional<std::string> bytes = EncodeCapture(format, about, capture, math);
    if (!bytes) {
        error = Tr("The zip library could not make the file.");
        return false;
    }
    if (!WriteFileAtomically(path, *bytes)) {
        const std::string why = NotARegularFile(path);
        error = Fill(Tr("Could not write %s."), {path.u8string()}) + " " +
                (why.empty() ? "" : why + " ") + Tr("Nothing was written.");
        return false;
    }
    return true;
}

CaptureRead ReadCapture(const std::filesystem::path& path) {
    const std::optional<CaptureFormat> format = CaptureFormatFor(path);
    if (format == CaptureFormat::Sigrok) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // Samples compress well: a few megabytes of zip is plenty for 32768 points.
        if (!ec && size > (64u << 20)) return Refuse(Tr("It is too large for one frame."));
        const std::optional<std::string> bytes = ReadWholeFile(path);
        if (!bytes) return Refuse(Tr("It could not be read."));
        return DecodeSigrok(*bytes);
    }
    if (format == CaptureFormat::Csv) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Refuse(Tr("It could not be read."));
        SampleCsvReader reader(in);
        // Only the first frame is taken, even if the file holds more. With none, the reader's own
        // error is preferred, and the general sentence covers a file that ended without one.
        std::optional<SavedFrame> capture = reader.Next();
        if (!capture)
            return Refuse(reader.Error().empty() ? Tr("It holds no whole frame.") : reader.Error());
        return {std::move(capture), {}};
    }
    return Refuse(Tr("Varnel opens sigrok sessions (.sr) and its own sample files (.csv)."));
}

}  // namespace Varnel
