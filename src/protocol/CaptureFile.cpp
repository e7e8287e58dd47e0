/*
 * Turns captured frames into sigrok session, WAV or CSV bytes, and reads sigrok sessions and
 * Varnel's own sample files back into frames. Writing runs from WriteCapture through
 * EncodeCapture, which builds the complete file in memory before the disk is touched. Reading
 * starts at ReadCapture, which picks the decoder by file extension. Both decoders produce 16-bit
 * counts plus a header that holds the microvolts per count, and report a refusal as text.
 * SampleCsvReader keeps state between calls: Next hands out one frame at a time and holds back the
 * row that opened the following one.
 */
#include "protocol/CaptureFile.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "protocol/FrameEncoder.h"
#include "settings/AtomicFile.h"

namespace Varnel {

namespace {

// The zip entry that lets us read our own sigrok files back to the exact
// counts, header and probes; sigrok reads only the entries it knows.
constexpr const char* kOwnEntry = "varnel-frame";
constexpr double kFullScaleCounts = 2048.0;  // the plot's half height

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char holding a UTF-8 byte can have.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Builds a header for files that bring none: sigrok sessions without a usable entry of ours, and
// sample CSVs. The scales must not be zero if counts are to mean volts, so the callers clamp them
// to at least 1.
FrameHeader MakeHeader(std::uint32_t points, std::uint32_t intervalUs, std::uint32_t uv1,
                       std::uint32_t uv2) {
    FrameHeader h = MakeFrameHeader(points, intervalUs);
    h.SetUvPerCnt1(uv1);
    h.SetUvPerCnt2(uv2);
    h.SetSyncPos(-1);  // no sync point known
    return h;
}

// The shorter channel decides, so a loop up to this count can index both vectors even when their
// lengths differ.
std::size_t PointsOf(const DecodedFrame& f) {
    return std::min(f.channel1.size(), f.channel2.size());
}

// Volts per count at the board's input, as the graticule, the measurements
// and the sample CSV give them; the probe is only named beside them.
double VoltsPerCount(std::uint32_t uvPerCount) {
    return double(uvPerCount) / 1e6;
}

// Writes the low byte first whatever the host's byte order, as RIFF requires. Bits above the
// sixteenth are dropped, which AppendU32 relies on for neither half since it masks or shifts
// first.
void AppendU16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void AppendU32(std::string& out, std::uint32_t v) {
    AppendU16(out, v & 0xffff);
    AppendU16(out, v >> 16);
}

// Sends the float's bit pattern through AppendU32, so samples are little-endian on any host. The
// copy with memcpy avoids reading a float through an integer pointer, which the language does not
// allow.
void AppendF32(std::string& out, float value) {
    static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "IEEE floats");
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    AppendU32(out, bits);
}

// The inverse of AppendF32. Four bytes must be readable at p; DecodeSigrok ensures that by
// refusing data whose size is not a multiple of four.
float ReadF32(const char* p) {
    const std::uint32_t bits = FrameHeader::ReadU32(reinterpret_cast<const std::uint8_t*>(p));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Whole samples per second from microseconds per sample; both formats only
// carry whole hertz, so intervals that do not divide a second are rounded.
std::uint32_t SampleRate(std::uint32_t intervalUs) {
    // An interval of 0 counts as 1 us, which avoids a division by zero. Adding half the divisor
    // rounds to nearest: 600 us gives (1000000 + 300) / 600 = 1667, where plain division would
    // give 1666.
    const std::uint32_t us = intervalUs ? intervalUs : 1;
    return (1000000u + us / 2) / us;
}

// Microvolts as volts with six places, integers only (no locale).
std::string MicroToText(std::uint64_t micro) {
    // The remainder is padded to six digits, or its leading zeros would be lost: 500 gives "0" +
    // "." + "000" + "500" = "0.000500".
    std::string digits = std::to_string(micro % 1000000);
    return std::to_string(micro / 1000000) + "." + std::string(6 - digits.size(), '0') + digits;
}

// Two lowercase digits per byte, high nibble first. ParseHex accepts just this form, so the two
// must change together.
std::string HexOf(const std::uint8_t* data, std::size_t n) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

// The text must be exactly two digits per byte, with uppercase refused. On a bad digit the bytes
// before it have already been written to out, so the caller must not use out after false.
bool ParseHex(std::string_view text, std::uint8_t* out, std::size_t n) {
    if (text.size() != 2 * n) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const int hi = nibble(text[2 * i]);
        const int lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The result is a view into the argument's storage, so that storage must outlive it. A carriage
// return is dropped at the end only, for lines with CR LF ends; a newline is not removed.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

template <typename T>
bool ParseInt(std::string_view text, T& value) {
    // The whole text must be the number, so "10x", "+5" and an empty text return false. For "10x"
    // value has nevertheless been set to 10; when no digits are found or the number does not fit,
    // value keeps what it had.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "-12.345600" -> -12345600: a decimal with at most six places, exactly.
bool ParseMicro(std::string_view text, long long& micro) {
    // The sign is taken off first and applied at the end, because the whole part of "-0.5" parses
    // as 0 and would lose it.
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    long long w = 0;
    // At most 12 digits before the point keep w * 1000000 below about 1e18, inside a 64-bit
    // integer. A digit is required before the point, so ".5" is refused, while "5" and "5." both
    // pass.
    if (whole.empty() || whole.size() > 12 || whole.front() == '+' || whole.front() == '-' ||
        !ParseInt(whole, w))
        return false;
    if (fraction.size() > 6) return false;
    long long f = 0;
    if (!fraction.empty() && (!ParseInt(fraction, f) || fraction.front() == '+')) return false;
    // Scales a short fraction up to millionths: for "12.3456" f is 3456 and two places are
    // missing, so it becomes 345600 and the result is 12345600.
    for (std::size_t i = fraction.size(); i < 6; ++i) f *= 10;
    micro = w * 1000000 + f;
    if (negative) micro = -micro;
    return true;
}

// "1000000", "1 MHz", "250 kHz", "2.5MHz": what sigrok writes as samplerate.
double ParseSampleRate(std::string_view text) {
    text = Trim(text);
    std::size_t i = 0;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
    long long micro = 0;
    // Zero stands for "not a rate" here and below, and DecodeSigrok refuses it. The number goes
    // through ParseMicro, so it is independent of the locale but limited to six decimal places.
    if (i == 0 || !ParseMicro(text.substr(0, i), micro)) return 0.0;
    double value = double(micro) / 1e6;
    std::string_view unit = Trim(text.substr(i));
    if (!unit.empty()) {
        const char prefix = unit.front();
        if (prefix == 'k' || prefix == 'K')
            value *= 1e3, unit.remove_prefix(1);
        else if (prefix == 'M')
            value *= 1e6, unit.remove_prefix(1);
        else if (prefix == 'G')
            value *= 1e9, unit.remove_prefix(1);
        // What remains after the prefix must be nothing or hertz. "250 kHz" gives 250, then times
        // 1e3 for the k, then "Hz" is accepted: 250000.
        if (!unit.empty() && unit != "Hz" && unit != "hz") return 0.0;
    }
    return value;
}

// The zip in memory through libzip, closed (and freed) whatever happens.
struct ZipCloser {
    // zip_discard drops the archive without writing changes back, and releases the source that the
    // archive took over when it was opened.
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// One entry of at most `limit` bytes; nullopt when missing, larger or unreadable.
std::optional<std::string> ReadEntry(zip_t* zip, const char* name, zip_uint64_t limit) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The limit is checked against the size in the directory before the buffer is allocated, so a
    // small file that claims a huge entry cannot make the program reserve that much memory.
    if (zip_stat(zip, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > limit)
        return std::nullopt;
    zip_file_t* file = zip_fopen(zip, name, 0);
    if (!file) return std::nullopt;
    std::string data(static_cast<std::size_t>(st.size), '\0');
    zip_uint64_t got = 0;
    // zip_fread may deliver less than was asked for, so it is repeated until the stated size is
    // reached. An error or an early end leaves got short, and the entry is then refused below.
    while (got < st.size) {
        const zip_int64_t n = zip_fread(file, data.data() + got, st.size - got);
        if (n <= 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    // One more read must find the end: a size in the directory smaller than
    // the data is a damaged file, not a shorter one.
    char extra;
    const bool exact = got == st.size && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    if (!exact) return std::nullopt;
    return data;
}

CaptureRead Refuse(std::string why) {
    CaptureRead r;
    r.error = std::move(why);
    return r;
}

std::string TooManyPoints(std::size_t n) {
    return "It holds " + std::to_string(n) + " points per channel; at most " +
           std::to_string(FrameHeader::kMaxPoints) + " can be shown.";
}

std::string TooFewPoints(std::size_t n) {
    return "It holds " + std::to_string(n) + " points per channel; a frame has at least " +
           std::to_string(FrameHeader::kMinPoints) + ".";
}

// Counts from volts for a file that is not ours: the smallest whole
// microvolts per count that keep the largest value inside ±2047 counts.
void VoltsToCounts(const std::vector<float>& volts, std::vector<std::int16_t>& counts,
                   std::uint32_t& uvPerCount) {
    // NaN and infinities are left out of the peak, since a single infinity would otherwise set the
    // scale for the entire channel.
    double peak = 0.0;
    for (float v : volts) {
        if (std::isfinite(v)) peak = std::max(peak, std::fabs(double(v)));
    }
    // Rounding up keeps the peak within 2047 counts: a peak of 1 V needs 488.52 uV per count,
    // becomes 489, and 1000000 / 489 rounds to 2045 counts. A channel of zeros gets 1, so the
    // division below never meets a zero.
    const double uv = std::ceil(peak * 1e6 / 2047.0);
    uvPerCount = uv < 1.0 ? 1u : uv > 4e9 ? 4000000000u : static_cast<std::uint32_t>(uv);
    counts.resize(volts.size());
    for (std::size_t i = 0; i < volts.size(); ++i) {
        const double c =
            std::isfinite(volts[i]) ? std::round(double(volts[i]) * 1e6 / uvPerCount) : 0.0;
        // The clamp matters only when the scale was capped at 4000000000; otherwise the values
        // already lie within 2047 counts. Samples that are not finite become 0.
        counts[i] = static_cast<std::int16_t>(std::clamp(c, -32768.0, 32767.0));
    }
}

}  // namespace

// The extension decides alone and in any letter case, so "A.SR" is a sigrok session; the content
// is not looked at here. A path with no extension or an unknown one gives nullopt.
std::optional<CaptureFormat> CaptureFormatFor(const std::filesystem::path& path) {
    const std::string ext = Lower(path.extension().u8string());
    if (ext == ".sr") return CaptureFormat::Sigrok;
    if (ext == ".wav") return CaptureFormat::Wav;
    if (ext == ".csv") return CaptureFormat::Csv;
    return std::nullopt;
}

// Takes the bare name, without a dot, and in lower case only, unlike CaptureFormatFor.
std::optional<CaptureFormat> CaptureFormatNamed(std::string_view name) {
    if (name == "sr") return CaptureFormat::Sigrok;
    if (name == "wav") return CaptureFormat::Wav;
    if (name == "csv") return CaptureFormat::Csv;
    return std::nullopt;
}

// Builds the session in memory: the text entries and samples first, then a zip written into a
// growing buffer, then the bytes read back out of that buffer. Any libzip failure gives nullopt.
// The math column, when present, becomes a third analog channel.
std::optional<std::string> EncodeSigrok(const SavedFrame& capture, const MathColumn* math) {
    const DecodedFrame& f = capture.frame;
    const std::size_t n = PointsOf(f);
    const std::string version = "2";
    const bool withMath = math != nullptr;
    const std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=" +
                                 std::to_string(SampleRate(f.header.SampleInterval())) +
                                 "\ntotal analog=" + (withMath ? "3" : "2") +
                                 "\nanalog1=CH1\nanalog2=CH2\n" +
                                 (withMath ? "analog3=" + math->name + "\n" : std::string());
    std::string samples[3];
    const double scale[2] = {VoltsPerCount(f.header.UvPerCnt1()),
                             VoltsPerCount(f.header.UvPerCnt2())};
    for (int c = 0; c < 2; ++c) {
        const std::vector<std::int16_t>& counts = c == 0 ? f.channel1 : f.channel2;
        samples[c].reserve(4 * n);
        for (std::size_t i = 0; i < n; ++i) AppendF32(samples[c], float(counts[i] * scale[c]));
    }
    if (withMath) {
        samples[2].reserve(4 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<float>& m = math->values;
            // A math column shorter than the channels is filled with NaN, so the three channels
            // keep the same number of samples.
            AppendF32(samples[2], i < m.size() ? m[i] : std::numeric_limits<float>::quiet_NaN());
        }
    }
    // Carries what the standard entries cannot: the full header, the probe factors and the mark
    // that channel 3 is calculated. The math line must follow another line, because DecodeSigrok
    // searches for it with a newline on both sides.
    const std::string own = "header=" + HexOf(f.header.bytes.data(), FrameHeader::kSize) +
                            "\nprobe1=" + std::to_string(capture.probeFactor1) +
                            "\nprobe2=" + std::to_string(capture.probeFactor2) + "\n" +
                            (withMath ? "math=3\n" : "");

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer) return std::nullopt;
    zip_error_init(&error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(buffer);
        return std::nullopt;
    }
    zip_source_keep(buffer);  // the bytes are read from it after zip_close
    const std::pair<const char*, const std::string*> entries[] = {
        {"version", &version},         {"metadata", &metadata}, {"analog-1-1-1", &samples[0]},
        {"analog-1-2-1", &samples[1]}, {kOwnEntry, &own},       {"analog-1-3-1", &samples[2]}};
    bool ok = true;
    for (const auto& [name, data] : entries) {
        // The math samples are empty without a math column, and an entry for them would contradict
        // the channel count in the metadata. The pointer comparison picks out this one entry.
        if (data == &samples[2] && !withMath) continue;
        // The final 0 means libzip neither copies nor frees the data. The strings must therefore
        // stay alive and unchanged until zip_close, which is when the entries are really read and
        // compressed.
        zip_source_t* s = zip_source_buffer(zip, data->data(), data->size(), 0);
        if (!s || zip_file_add(zip, name, s, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns a source only once zip_file_add has succeeded; until then it must
            // be freed here. A null source is accepted by zip_source_free.
            zip_source_free(s);
            ok = false;
            break;
        }
    }
    // A failed close leaves the archive open: it is discarded either way.
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(buffer);
        return std::nullopt;
    }
    std::optional<std::string> out;
    zip_stat_t st;
    zip_stat_init(&st);
    // After a successful zip_close the archive is gone, and the reference kept above is what holds
    // the finished bytes. Unless the full size can be read, out stays empty and the caller sees a
    // failure rather than a truncated file.
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        zip_source_open(buffer) == 0) {
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        if (zip_source_read(buffer, bytes.data(), st.size) == static_cast<zip_int64_t>(st.size))
            out = std::move(bytes);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

// Writes both channels as interleaved 32-bit floats. The samples are counts divided by 2048, not
// volts, so the scales go into a text comment for whoever opens the file; 1024 counts become 0.5,
// and -32768 becomes -16.
std::string EncodeWav(const SavedFrame& capture) {
    const DecodedFrame& f = capture.frame;
    const std::uint32_t n = static_cast<std::uint32_t>(PointsOf(f));
    const std::uint32_t rate = SampleRate(f.header.SampleInterval());
    const std::uint64_t v1 = f.header.UvPerCnt1();
    const std::uint64_t v2 = f.header.UvPerCnt2();
    std::string comment = "Varnel capture: 1.0 = 2048 counts; CH1 " + MicroToText(v1) +
                          " V/count; CH2 " + MicroToText(v2) + " V/count";
    // The text in an INFO chunk ends with a NUL, and RIFF chunks are aligned to two bytes. With
    // two scales below 10 V per count the text has 77 characters, so the NUL makes it 78; one
    // character more would need the second NUL.
    comment += '\0';
    if (comment.size() % 2) comment += '\0';

    std::string info = "INFO";
    info += "ICMT";
    {
        std::string size;
        AppendU32(size, static_cast<std::uint32_t>(comment.size()));
        info += size;
    }
    info += comment;

    const std::uint32_t dataBytes = n * 8;
    std::string out;
    out.reserve(80 + info.size() + dataBytes);
    out += "RIFF";
    // The RIFF size covers everything after this field: "WAVE" (4), then fmt, fact and LIST, each
    // with its 8-byte chunk header, then the data header (8) and the samples. A chunk added or
    // resized below must be changed here too.
    AppendU32(out, static_cast<std::uint32_t>(4 + (8 + 18) + (8 + 4) + (8 + info.size()) + 8 +
                                              dataBytes));
    out += "WAVE";
    out += "fmt ";
    // The format chunk has 18 bytes, not 16, because it ends with the extension length, written as
    // 0 below. In between come 2 channels, the rate, the bytes per second, 8 bytes per sample pair
    // and 32 bits per sample.
    AppendU32(out, 18);
    AppendU16(out, 3);  // IEEE float
    AppendU16(out, 2);
    AppendU32(out, rate);
    AppendU32(out, rate * 8);
    AppendU16(out, 8);
    AppendU16(out, 32);
    AppendU16(out, 0);
    out += "fact";
    AppendU32(out, 4);
    // Counts samples per channel, not the total over both.
    AppendU32(out, n);
    out += "LIST";
    AppendU32(out, static_cast<std::uint32_t>(info.size()));
    out += info;
    out += "data";
    AppendU32(out, dataBytes);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Division by a power of two: exact, and nothing is clipped.
        AppendF32(out, float(f.channel1[i] / kFullScaleCounts));
        AppendF32(out, float(f.channel2[i] / kFullScaleCounts));
    }
    return out;
}

// Only the sigrok and CSV forms carry the math column; for WAV it is ignored. Sigrok is also the
// only form that can come back as nullopt for a known format.
std::optional<std::string> EncodeCapture(CaptureFormat format, const SampleCsvSource& about,
                                         const SavedFrame& capture, const MathColumn* math) {
    switch (format) {
        case CaptureFormat::Sigrok:
            return EncodeSigrok(capture, math);
        case CaptureFormat::Wav:
            return EncodeWav(capture);
        case CaptureFormat::Csv: {
            // Works on a copy so that the probe factors come from the capture itself, whatever the
            // caller's description says.
            SampleCsvSource source = about;
            source.probeFactor1 = capture.probeFactor1;
            source.probeFactor2 = capture.probeFactor2;
            return FormatSampleCsv(source, capture.frame, math);
        }
    }
    return std::nullopt;
}

bool WriteCapture(const std::filesystem::path& path, CaptureFormat format,
                  const SampleCsvSource& about, const SavedFrame& capture, std::string& error,
                  const MathColumn* math) {
    // Encoding finishes before the path is touched, so an encoding failure leaves an existing file
    // as it was. The error text is set only when false is returned.
    const std::optional<std::string> bytes = EncodeCapture(format, about, capture, math);
    if (!bytes) {
        error = "The zip library could not make the file.";
        return false;
    }
    if (!WriteFileAtomically(path, *bytes)) {
        error = "Could not write " + path.u8string() + ". Nothing was written.";
        return false;
    }
    return true;
}

// Accepts any version 2 session with one or two analog channels. A session with our own entry gets
// its exact header and counts back; for others a scale is worked out from the largest voltage.
CaptureRead DecodeSigrok(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The bytes are not copied, so they must stay valid until zip is destroyed at the end of this
    // function. Once the archive has opened it owns the source, which is why only the failure
    // branch frees it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) return Refuse("It could not be read.");
    zip_error_init(&error);
    ZipPtr zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return Refuse("It is not a sigrok session (not a zip file).");
    }
    const std::optional<std::string> version = ReadEntry(zip.get(), "version", 16);
    const std::optional<std::string> metadata = ReadEntry(zip.get(), "metadata", 64 * 1024);
    if (!version || !metadata)
        return Refuse("It is not a sigrok session (no version or metadata).");
    // Only the first line counts, since the entry may end with a newline that Trim does not
    // remove.
    if (Trim(Trim(*version).substr(0, Trim(*version).find('\n'))) != "2")
        return Refuse("It is a sigrok session of a version other than 2.");

    // The first device's keys; analog channels are numbered after the logic ones.
    double rate = 0.0;
    // The map is ordered by channel number, so the lowest number becomes channel 1 however the
    // metadata lists them. With eight logic channels, for instance, the first analog one is
    // analog9 and its samples are in "analog-1-9-1".
    std::map<int, std::string> analog;
    std::string section;
    std::istringstream lines(*metadata);
    std::string line;
    bool inFirstDevice = false;
    while (std::getline(lines, line)) {
        const std::string_view l = Trim(line);
        if (!l.empty() && l.front() == '[') {
            section = std::string(l);
            inFirstDevice = section == "[device 1]";
            continue;
        }
        const std::size_t eq = l.find('=');
        // Keys of other sections and lines without an equals sign are skipped, not refused, so
        // unknown metadata does no harm. "total analog" passes this test but does not begin with
        // "analog", so it is not taken for a channel.
        if (!inFirstDevice || eq == std::string_view::npos) continue;
        const std::string_view key = Trim(l.substr(0, eq));
        const std::string_view value = Trim(l.substr(eq + 1));
        int index = 0;
        if (key == "samplerate")
            rate = ParseSampleRate(value);
        else if (key.substr(0, 6) == "analog" && ParseInt(key.substr(6), index) && index > 0 &&
                 index < 100000)
            analog[index] = std::string(value);
    }
    // Our own file with M as a third channel: M is computed again from the two.
    if (analog.size() == 3 && analog.count(3)) {
        // A third channel is dropped only if our entry marks it as calculated. A foreign session
        // with three channels keeps all three and is refused below.
        const auto ownKeys = ReadEntry(zip.get(), kOwnEntry, 4096);
        if (ownKeys && ownKeys->find("\nmath=3\n") != std::string::npos) analog.erase(3);
    }
    if (analog.empty()) return Refuse("It holds no analog channels.");
    if (analog.size() > 2)
        return Refuse("It holds " + std::to_string(analog.size()) +
                      " analog channels; Varnel shows one or two.");
    if (!(rate > 0.0) || rate > 1e12) return Refuse("It gives no sample rate.");

    std::vector<float> volts[2];
    int c = 0;
    for (const auto& entry : analog) {
        for (int chunk = 1;; ++chunk) {
            const std::string name =
                "analog-1-" + std::to_string(entry.first) + "-" + std::to_string(chunk);
            // Leaves room for one point more than a frame may hold, so an excess is noticed rather
            // than cut off. ReadEntry enforces the same limit, so the vector never outgrows it and
            // the subtraction cannot wrap below zero.
            const zip_uint64_t room =
                4 * (zip_uint64_t(FrameHeader::kMaxPoints) + 1 - volts[c].size());
            zip_stat_t st;
            zip_stat_init(&st);
            // Chunks are numbered from 1 without gaps, so the first missing number ends the
            // channel. A channel with no chunks at all ends up with no points and fails the
            // minimum below.
            if (zip_stat(zip.get(), name.c_str(), 0, &st) != 0) break;
            if ((st.valid & ZIP_STAT_SIZE) && st.size > room)
                return Refuse(TooManyPoints(volts[c].size() + st.size / 4));
            const std::optional<std::string> data = ReadEntry(zip.get(), name.c_str(), room);
            if (!data || data->size() % 4)
                return Refuse("Its samples of " + entry.second + " are damaged.");
            for (std::size_t i = 0; i < data->size(); i += 4)
                volts[c].push_back(ReadF32(data->data() + i));
        }
        ++c;
    }
    // Channels of unequal length are cut to the shorter one, because a frame has a single point
    // count.
    const std::size_t n = c == 2 ? std::min(volts[0].size(), volts[1].size()) : volts[0].size();
    if (n > FrameHeader::kMaxPoints) return Refuse(TooManyPoints(n));
    if (n < FrameHeader::kMinPoints) return Refuse(TooFewPoints(n));
    volts[0].resize(n);
    volts[1].resize(n);  // a single channel: channel 2 at zero

    SavedFrame capture;
    // Records whether the file held one or two channels, since the zeros filled in for a missing
    // channel 2 look like a real signal at rest.
    capture.channels = c;
    DecodedFrame& f = capture.frame;
    // Our own file: the exact header and probes, and counts back from volts.
    if (const auto own = ReadEntry(zip.get(), kOwnEntry, 4096); own && c == 2) {
        std::istringstream keys(*own);
        FrameHeader h;
        bool haveHeader = false;
        int probe[2] = {0, 0};
        while (std::getline(keys, line)) {
            const std::string_view l = Trim(line);
            const std::size_t eq = l.find('=');
            if (eq == std::string_view::npos) continue;
            const std::string_view key = l.substr(0, eq);
            const std::string_view value = l.substr(eq + 1);
            if (key == "header")
                haveHeader = ParseHex(value, h.bytes.data(), FrameHeader::kSize);
            else if (key == "probe1")
                ParseInt(value, probe[0]);
            else if (key == "probe2")
                ParseInt(value, probe[1]);
        }
        const double scale[2] = {double(h.UvPerCnt1()), double(h.UvPerCnt2())};
        // The entry is used only if it is complete and agrees with the samples. Otherwise the code
        // falls through to the general path, so a damaged or outdated entry costs the exact header
        // but not the capture.
        if (haveHeader && h.Points() == n && probe[0] > 0 && probe[0] <= 1000 && probe[1] > 0 &&
            probe[1] <= 1000 && scale[0] > 0 && scale[1] > 0) {
            f.header = h;
            capture.probeFactor1 = probe[0];
            capture.probeFactor2 = probe[1];
            for (int ch = 0; ch < 2; ++ch) {
                std::vector<std::int16_t>& counts = ch == 0 ? f.channel1 : f.channel2;
                counts.resize(n);
                for (std::size_t i = 0; i < n; ++i) {
                    // Undoes the scaling of EncodeSigrok. At 500 uV per count, 1234 counts were
                    // stored as 0.617 V, and 617000 / 500 gives 1234 again; rounding removes the
                    // small error of the float.
                    const double v =
                        std::isfinite(volts[ch][i]) ? volts[ch][i] * 1e6 / scale[ch] : 0.0;
                    counts[i] =
                        static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
                }
            }
            return {capture, {}};
        }
    }
    std::uint32_t uv[2] = {1, 1};
    VoltsToCounts(volts[0], f.channel1, uv[0]);
    VoltsToCounts(volts[1], f.channel2, uv[1]);
    // The header holds whole microseconds, so the rate may shift slightly: 44100 Hz is 22.68 us
    // and becomes 23. Rates too fast for one microsecond per sample are held at 1.
    const double interval = std::round(1e6 / rate);
    f.header = MakeHeader(static_cast<std::uint32_t>(n),
                          interval < 1.0   ? 1u
                          : interval > 4e9 ? 4000000000u
                                           : static_cast<std::uint32_t>(interval),
                          uv[0], uv[1]);
    return {capture, {}};
}

// ---------------------------------------------------------------------------
// Our sample files.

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
        // A line of exactly limit characters passes if its end follows, a carriage return included
        // in the count. After TooLong the rest of the line is still in the stream, so the callers
        // give up instead of reading on.
        if (line.size() >= limit) return LineRead::TooLong;
        line += static_cast<char>(c);
    }
    return line.empty() ? LineRead::End : LineRead::LastLine;
}

constexpr std::size_t kMaxLine = 512;
constexpr const char* kColumns = "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V";

}  // namespace

// Reads comment lines until the column header and leaves the stream at the first data row. The
// column line must have its line end; a file that stops before that is refused like one with other
// columns.
bool SampleCsvReader::ReadPreamble() {
    m_started = true;
    std::string line;
    for (;;) {
        const LineRead r = ReadLine(m_in, line, kMaxLine);
        if (r != LineRead::Line) break;
        if (!line.empty() && line.front() == '#') {
            // "# Ch1: 500 uV/count; probe 10x", "# Points: 4096"
            const std::string_view l(line);
            // Parses the number between two markers: in "# Ch1: 500 uV/count; probe 10x" the text
            // after "probe " up to "x" gives 10. If the closing marker is missing, the rest of the
            // line is used; if the opening one is missing, value is left alone.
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
            if (l.substr(0, 10) == "# Points: ") number("# Points: ", " ", m_firstPoints);
            continue;
        }
        // A last column of M's values (one name, no comma) is read past.
        std::string columns = line;
        // Cuts one extra column off before comparing, so "...,ch2_V,M" matches the plain list and
        // sets m_mathColumn, which makes ParseRow expect one field more. Two extra columns leave
        // the line uncut and it is refused.
        const std::size_t own = columns.find(kColumns);
        if (own != std::string::npos && own + std::strlen(kColumns) < columns.size() &&
            columns[own + std::strlen(kColumns)] == ',' &&
            columns.find(',', own + std::strlen(kColumns) + 1) == std::string::npos) {
            columns.resize(own + std::strlen(kColumns));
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
    m_error = "It is not a Varnel sample file (no column header line).";
    return false;
}

// Splits one row and converts it without rounding: "3,0,0.000000,12,-3,0.006000,-0.001500" in a
// framed file gives frame 3, index 0, time 0, counts 12 and -3, and 6000 and -1500 microvolts.
// Files without a frame column report frame 0 throughout.
bool SampleCsvReader::ParseRow(const std::string& line, long long& frameNo, long long& index,
                               long long& timeMicros, long long& c1, long long& c2,
                               long long& v1Micro, long long& v2Micro) const {
    std::string_view fields[8];
    // The math field must be present when the header named it, but its content is not parsed, so
    // whatever it holds cannot make a row fail.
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
    frameNo = 0;
    if (m_framed && !ParseInt(fields[k++], frameNo)) return false;
    return ParseInt(fields[k], index) && ParseMicro(fields[k + 1], timeMicros) &&
           ParseInt(fields[k + 2], c1) && ParseInt(fields[k + 3], c2) &&
           ParseMicro(fields[k + 4], v1Micro) && ParseMicro(fields[k + 5], v2Micro);
}

// Collects rows until the next frame begins or the file ends. An empty result is the end of the
// frames; Error then tells a refusal from an ordinary end. After the end or a refusal m_done stops
// further calls from reading.
std::optional<SavedFrame> SampleCsvReader::Next() {
    if (m_done) return std::nullopt;
    if (!m_started && !ReadPreamble()) {
        m_done = true;
        return std::nullopt;
    }
    SavedFrame capture;
    capture.probeFactor1 = m_probe1 > 0 && m_probe1 <= 1000 ? m_probe1 : 1;
    capture.probeFactor2 = m_probe2 > 0 && m_probe2 <= 1000 ? m_probe2 : 1;
    DecodedFrame& f = capture.frame;
    long long frameNo = 0, firstFrameNo = 0, timeOfSecond = 0;
    long long uv[2] = {0, 0};
    bool ended = false;  // the file ended after this frame
    std::string line;
    for (;;) {
        LineRead r = LineRead::Line;
        // The row that ended the previous frame is the first one of this frame, so it comes before
        // anything new from the stream.
        if (!m_heldLine.empty()) {
            line.swap(m_heldLine);
            m_heldLine.clear();
        } else {
            r = ReadLine(m_in, line, kMaxLine);
        }
        if (r == LineRead::End) {
            ended = true;
            break;
        }
        long long index, t, c1, c2, v1, v2;
        if (r == LineRead::TooLong || !ParseRow(line, frameNo, index, t, c1, c2, v1, v2)) {
            // A row cut off at the very end is what a killed recording leaves.
            if (r == LineRead::LastLine) {
                ended = true;
                break;
            }
            m_error = "Row " + std::to_string(f.channel1.size()) + " of a frame cannot be read.";
            m_done = true;
            return std::nullopt;
        }
        // A new frame shows either as an index that restarts at 0 or as a changed frame number.
        // The row is held for the next call, since the stream cannot give it a second time.
        if (!f.channel1.empty() && (index == 0 || frameNo != firstFrameNo)) {
            m_heldLine = line;
            break;
        }
        if (f.channel1.empty()) firstFrameNo = frameNo;
        // The index must equal the number of rows collected, so a frame starts at 0 and has no
        // gaps or repeats. The range check comes before the counts are narrowed to 16 bits.
        if (index != static_cast<long long>(f.channel1.size()) || c1 < -32768 || c1 > 32767 ||
            c2 < -32768 || c2 > 32767) {
            m_error = "Row " + std::to_string(f.channel1.size()) + " of a frame is out of order.";
            m_done = true;
            return std::nullopt;
        }
        if (f.channel1.size() >= FrameHeader::kMaxPoints) {
            m_error = TooManyPoints(f.channel1.size() + 1);
            m_done = true;
            return std::nullopt;
        }
        // The first sample is at time 0, so the time of the second one is the sample interval in
        // microseconds.
        if (index == 1) timeOfSecond = t;
        // The scale of each channel, from the first sample that is not zero.
        const long long c[2] = {c1, c2};
        const long long v[2] = {v1, v2};
        const int probe[2] = {capture.probeFactor1, capture.probeFactor2};
        const long long commentUv[2] = {m_commentUv1, m_commentUv2};
        for (int ch = 0; ch < 2; ++ch) {
            if (uv[ch] != 0 || c[ch] == 0) continue;
            // Volts divided by counts give the scale: 6000 uV at 12 counts is 500 uV per count. A
            // sample of 0 counts says nothing about it and is skipped above, so there is no
            // division by zero.
            uv[ch] = std::llabs(v[ch]) / std::llabs(c[ch]);
            // Files written before the volts left the probe out give them at
            // the probe tip: there the first frame's volts are the comment's
            // microvolts per count times the probe, and so are the rest.
            if (!m_probeInVoltsKnown[ch]) {
                // Decided once per channel and kept for the whole file, because later frames may
                // have another scale than the comment. With probe 10 and a comment of 500, a first
                // result of 5000 shows volts at the probe tip, and 500 is stored.
                m_probeInVoltsKnown[ch] = true;
                m_probeInVolts[ch] =
                    probe[ch] > 1 && commentUv[ch] > 0 && uv[ch] % probe[ch] == 0 &&
                    uv[ch] / probe[ch] == commentUv[ch];  // no product: it could overflow
            }
            if (m_probeInVolts[ch]) uv[ch] /= probe[ch];
        }
        f.channel1.push_back(static_cast<std::int16_t>(c1));
        f.channel2.push_back(static_cast<std::int16_t>(c2));
        if (r == LineRead::LastLine) {
            ended = true;
            break;
        }
    }
    const std::size_t n = f.channel1.size();
    if (ended) m_done = true;
    if (n == 0) {
        if (!m_error.empty() || m_lastPoints == 0) m_error = "It holds no samples.";
        return std::nullopt;
    }
    // At the end of the file only a frame as long as the one before it (or as
    // the comment says, for the first) is whole.
    const std::uint32_t expected = m_lastPoints ? m_lastPoints : m_firstPoints;
    // A short tail after whole frames ends the reading without an error, so a recording that was
    // cut off still gives the frames before it. When it is the first frame there is nothing else
    // to show, hence the message.
    if (ended && expected && n != expected) {
        if (m_lastPoints == 0) m_error = "Its only frame is cut short.";
        return std::nullopt;
    }
    if (n < FrameHeader::kMinPoints) {
        m_error = TooFewPoints(n);
        m_done = true;
        return std::nullopt;
    }
    // Set only for frames that are handed out, so the comparison above is always with a whole
    // frame.
    m_lastPoints = static_cast<std::uint32_t>(n);
    const long long interval = timeOfSecond > 0 && timeOfSecond < 4000000000LL ? timeOfSecond : 1;
    // A channel that is zero throughout never got a scale and arrives here as 0; it is given 1 so
    // that the header holds a usable value.
    auto clampUv = [](long long v) {
        return static_cast<std::uint32_t>(std::clamp<long long>(v, 1, 4000000000LL));
    };
    f.header = MakeHeader(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(interval),
                          clampUv(uv[0]), clampUv(uv[1]));
    return capture;
}

CaptureRead ReadCapture(const std::filesystem::path& path) {
    const std::optional<CaptureFormat> format = CaptureFormatFor(path);
    if (format == CaptureFormat::Sigrok) {
        std::error_code ec;
        // An error while asking for the size is not a refusal yet; the read that follows decides.
        // The limit is 64 MiB and is checked before the file is loaded into memory.
        const auto size = std::filesystem::file_size(path, ec);
        // Samples compress well: a few megabytes of zip is plenty for 32768 points.
        if (!ec && size > (64u << 20)) return Refuse("It is too large for one frame.");
        const std::optional<std::string> bytes = ReadWholeFile(path);
        if (!bytes) return Refuse("It could not be read.");
        return DecodeSigrok(*bytes);
    }
    if (format == CaptureFormat::Csv) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Refuse("It could not be read.");
        SampleCsvReader reader(in);
        // Only the first frame of a recording is opened; the rest of the file is not read or
        // checked.
        std::optional<SavedFrame> capture = reader.Next();
        if (!capture)
            return Refuse(reader.Error().empty() ? "It holds no whole frame." : reader.Error());
        return {std::move(capture), {}};
    }
    // Reached for WAV files as well: they can be written but not opened.
    return Refuse("Varnel opens sigrok sessions (.sr) and its own sample files (.csv).");
}

}  // namespace Varnel
