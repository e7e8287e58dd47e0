#include "capture/SigrokSession.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "capture/CaptureDetail.h"
#include "text/Translate.h"

namespace Varnel {

using namespace CaptureDetail;

namespace {

// The zip entry that lets us read our own sigrok files back to the exact
// counts, header and probes; sigrok reads only the entries it knows.
constexpr const char* kOwnEntry = "varnel-frame";

// A channel's name in the metadata: the file's own, else ours. A name is
// one line of the metadata: line ends in it would make keys of their own.
std::string NameOf(const SavedFrame& capture, int channel) {
    std::string name = capture.names[channel];
    name.erase(
        std::remove_if(name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }),
        name.end());
    if (Trim(name).empty()) return channel == 0 ? "CH1" : "CH2";
    return name;
}

// Volts per count at the board's input, as the graticule, the measurements
// and the sample CSV give them; the probe is only named beside them.
double VoltsPerCount(std::uint32_t uvPerCount) {
    return double(uvPerCount) / 1e6;
}

std::string HexOf(const std::uint8_t* data, std::size_t n) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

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

// "1000000", "1 MHz", "250 kHz", "2.5MHz": what sigrok writes as samplerate,
// exactly (2.5 MHz is 2500000 Hz, not a float near it). Unknown for anything
// else and for rates above 1 THz.
SampleRate ParseSampleRate(std::string_view text) {
    text = Trim(text);
    std::size_t i = 0;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
    long long micro = 0;
    if (i == 0 || !ParseMicro(text.substr(0, i), micro) || micro <= 0) return {};
    std::uint64_t multiplier = 1;
    std::string_view unit = Trim(text.substr(i));
    if (!unit.empty()) {
        const char prefix = unit.front();
        if (prefix == 'k' || prefix == 'K')
            multiplier = 1000, unit.remove_prefix(1);
        else if (prefix == 'M')
            multiplier = 1000000, unit.remove_prefix(1);
        else if (prefix == 'G')
            multiplier = 1000000000, unit.remove_prefix(1);
        if (!unit.empty() && unit != "Hz" && unit != "hz") return {};
    }
    // micro is below 1e18; 1 THz is 1e18 millionths of a hertz.
    constexpr std::uint64_t kMostMicroHz = 1000000000000000000ull;
    if (std::uint64_t(micro) > kMostMicroHz / multiplier) return {};
    return SampleRate::Fraction(std::uint64_t(micro) * multiplier, 1000000);
}

// The zip in memory through libzip, closed (and freed) whatever happens.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// One entry of at most `limit` bytes; nullopt when missing, larger or unreadable.
std::optional<std::string> ReadEntry(zip_t* zip, const char* name, zip_uint64_t limit) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > limit)
        return std::nullopt;
    zip_file_t* file = zip_fopen(zip, name, 0);
    if (!file) return std::nullopt;
    std::string data(static_cast<std::size_t>(st.size), '\0');
    zip_uint64_t got = 0;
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

// Counts from volts for a file that is not ours: the smallest whole
// microvolts per count that keep the largest value inside ±2047 counts.
void VoltsToCounts(const std::vector<float>& volts, std::vector<std::int16_t>& counts,
                   std::uint32_t& uvPerCount) {
    double peak = 0.0;
    for (float v : volts) {
        if (std::isfinite(v)) peak = std::max(peak, std::fabs(double(v)));
    }
    const double uv = std::ceil(peak * 1e6 / 2047.0);
    uvPerCount = uv < 1.0 ? 1u : uv > 4e9 ? 4000000000u : static_cast<std::uint32_t>(uv);
    counts.resize(volts.size());
    for (std::size_t i = 0; i < volts.size(); ++i) {
        const double c =
            std::isfinite(volts[i]) ? std::round(double(volts[i]) * 1e6 / uvPerCount) : 0.0;
        counts[i] = static_cast<std::int16_t>(std::clamp(c, -32768.0, 32767.0));
    }
}

// Counts at a known scale, as we wrote them.
void VoltsToCountsAt(const std::vector<float>& volts, double uvPerCount,
                     std::vector<std::int16_t>& counts) {
    counts.resize(volts.size());
    for (std::size_t i = 0; i < volts.size(); ++i) {
        const double v = std::isfinite(volts[i]) ? volts[i] * 1e6 / uvPerCount : 0.0;
        counts[i] = static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
    }
}

// ---------------------------------------------------------------------------
// Reading a session, step by step. Each step either fills in its part or
// gives the sentence the file is refused with.

// Step 1: the zip, in memory.
ZipPtr OpenZip(std::string_view bytes, std::string& refusal) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) {
        refusal = Tr("It could not be read.");
        return nullptr;
    }
    zip_error_init(&error);
    ZipPtr zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        refusal = Tr("It is not a sigrok session (not a zip file).");
    }
    return zip;
}

// What the metadata entry says of the first device.
struct SessionDevice {
    SampleRate sampleRate;
    std::map<int, std::string> analog;  // channel number -> its name
};

// Step 2: the version and the first device's keys; analog channels are
// numbered after the logic ones.
std::optional<SessionDevice> ReadMetadata(zip_t* zip, std::string& refusal) {
    const std::optional<std::string> version = ReadEntry(zip, "version", 16);
    const std::optional<std::string> metadata = ReadEntry(zip, "metadata", 64 * 1024);
    if (!version || !metadata) {
        refusal = Tr("It is not a sigrok session (no version or metadata).");
        return std::nullopt;
    }
    if (Trim(Trim(*version).substr(0, Trim(*version).find('\n'))) != "2") {
        refusal = Tr("It is a sigrok session of a version other than 2.");
        return std::nullopt;
    }
    SessionDevice device;
    std::istringstream lines(*metadata);
    std::string line;
    bool inFirstDevice = false;
    while (std::getline(lines, line)) {
        const std::string_view l = Trim(line);
        if (!l.empty() && l.front() == '[') {
            inFirstDevice = l == "[device 1]";
            continue;
        }
        const std::size_t eq = l.find('=');
        if (!inFirstDevice || eq == std::string_view::npos) continue;
        const std::string_view key = Trim(l.substr(0, eq));
        const std::string_view value = Trim(l.substr(eq + 1));
        int index = 0;
        if (key == "samplerate")
            device.sampleRate = ParseSampleRate(value);
        else if (key.substr(0, 6) == "analog" && ParseInt(key.substr(6), index) && index > 0 &&
                 index < 100000)
            device.analog[index] = std::string(value);
    }
    // Our own file with M as a third channel: M is computed again from the two.
    if (device.analog.size() == 3 && device.analog.count(3)) {
        const auto own = ReadEntry(zip, kOwnEntry, 4096);
        if (own && own->find("\nmath=3\n") != std::string::npos) device.analog.erase(3);
    }
    if (device.analog.empty()) {
        refusal = Tr("It holds no analog channels.");
    } else if (device.analog.size() > 2) {
        refusal = Fill(Tr("It holds %s analog channels; Varnel shows one or two."),
                       {std::to_string(device.analog.size())});
    } else if (!device.sampleRate.Known()) {
        refusal = Tr("It gives no sample rate.");
    }
    if (!refusal.empty()) return std::nullopt;
    return device;
}

std::string ChunkName(int channel, int chunk) {
    return "analog-1-" + std::to_string(channel) + "-" + std::to_string(chunk);
}

// The points of a channel's chunks from `chunk` on, by the sizes the zip's
// directory gives, without reading them: what a refusal for size says.
std::uint64_t PointsFrom(zip_t* zip, int channel, int chunk) {
    std::uint64_t points = 0;
    for (;; ++chunk) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, ChunkName(channel, chunk).c_str(), 0, &st) != 0) return points;
        if (st.valid & ZIP_STAT_SIZE) points += st.size / 4;
    }
}

// Step 3: one channel's samples, from its chunks analog-1-<channel>-1, -2, ...
// in order, never more than a frame can hold; a channel that holds more is
// refused with all of its points counted.
bool ReadChannel(zip_t* zip, int channel, const std::string& name, std::vector<float>& volts,
                 std::string& refusal) {
    for (int chunk = 1;; ++chunk) {
        const std::string entry = ChunkName(channel, chunk);
        const zip_uint64_t room = 4 * (zip_uint64_t(FrameHeader::kMaxPoints) + 1 - volts.size());
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, entry.c_str(), 0, &st) != 0) return true;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > room) {
            refusal = TooManyPoints(volts.size() + PointsFrom(zip, channel, chunk));
            return false;
        }
        const std::optional<std::string> data = ReadEntry(zip, entry.c_str(), room);
        if (!data || data->size() % 4) {
            refusal = Fill(Tr("Its samples of %s are damaged."), {name});
            return false;
        }
        for (std::size_t i = 0; i < data->size(); i += 4)
            volts.push_back(ReadF32(data->data() + i));
    }
}

// Step 4: our own entry, when it is there and fits the samples: the exact
// header and probes.
struct OwnEntry {
    FrameHeader header;
    int probe[2] = {0, 0};
    SampleRate rate;  // written only when the header's interval is not the true rate
    std::optional<std::array<bool, 2>> clipped;  // written for another instrument's frame
    bool probesKnown = true;
};

std::optional<OwnEntry> ReadOwnEntry(zip_t* zip, std::size_t points) {
    const std::optional<std::string> text = ReadEntry(zip, kOwnEntry, 4096);
    if (!text) return std::nullopt;
    OwnEntry own;
    bool haveHeader = false;
    std::istringstream keys(*text);
    std::string line;
    while (std::getline(keys, line)) {
        const std::string_view l = Trim(line);
        const std::size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = l.substr(0, eq);
        const std::string_view value = l.substr(eq + 1);
        if (key == "header")
            haveHeader = ParseHex(value, own.header.bytes.data(), FrameHeader::kSize);
        else if (key == "probe1")
            ParseInt(value, own.probe[0]);
        else if (key == "probe2")
            ParseInt(value, own.probe[1]);
        else if (key == "clipped" && value.size() == 2)
            own.clipped = std::array<bool, 2>{value[0] == '1', value[1] == '1'};
        else if (key == "rate")
            own.rate = ParseSampleRateText(std::string(value)).value_or(SampleRate{});
    }
    // A frame of another instrument saved again names no probes: 1x, unknown.
    const bool noProbes = own.probe[0] == 0 && own.probe[1] == 0 &&
                          text->find("probe1=") == std::string::npos &&
                          text->find("probe2=") == std::string::npos;
    own.probesKnown = !noProbes;
    if (noProbes) own.probe[0] = own.probe[1] = 1;
    const auto probeOk = [](int p) { return p > 0 && p <= 1000; };
    if (!haveHeader || own.header.Points() != points || !probeOk(own.probe[0]) ||
        !probeOk(own.probe[1]) || own.header.UvPerCnt1() == 0 || own.header.UvPerCnt2() == 0)
        return std::nullopt;
    return own;
}

}  // namespace

std::optional<std::string> EncodeSigrok(const SavedFrame& capture, const MathColumn* math) {
    const DecodedFrame& f = capture.frame;
    const std::size_t n = std::min(f.channel1.size(), f.channel2.size());
    const std::string version = "2";
    const bool withMath = math != nullptr;
    const SampleRate rate = RateOf(capture);
    // sigrok keeps whole hertz: a board interval that does not divide a
    // second is rounded there, and kept exactly in the header below.
    const std::string metadata =
        "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=" +
        std::to_string(rate.RoundedHertz()) + "\ntotal analog=" + (withMath ? "3" : "2") +
        "\nanalog1=" + NameOf(capture, 0) + "\nanalog2=" + NameOf(capture, 1) + "\n" +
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
            AppendF32(samples[2], i < m.size() ? m[i] : std::numeric_limits<float>::quiet_NaN());
        }
    }
    const std::string own =
        "header=" + HexOf(f.header.bytes.data(), FrameHeader::kSize) + "\n" +
        (capture.probesKnown ? "probe1=" + std::to_string(capture.probeFactor1) +
                                   "\nprobe2=" + std::to_string(capture.probeFactor2) + "\n"
                             : "") +
        (rate != RateOf(f.header) ? "rate=" + rate.Text() + "\n" : "") +
        (capture.clipped ? std::string("clipped=") + ((*capture.clipped)[0] ? "1" : "0") +
                               ((*capture.clipped)[1] ? "1" : "0") + "\n"
                         : "") +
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
        if (data == &samples[2] && !withMath) continue;
        zip_source_t* s = zip_source_buffer(zip, data->data(), data->size(), 0);
        if (!s || zip_file_add(zip, name, s, ZIP_FL_ENC_UTF_8) < 0) {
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

CaptureRead DecodeSigrok(std::string_view bytes) {
    std::string refusal;
    const ZipPtr zip = OpenZip(bytes, refusal);
    if (!zip) return Refuse(refusal);
    const std::optional<SessionDevice> device = ReadMetadata(zip.get(), refusal);
    if (!device) return Refuse(refusal);

    std::vector<float> volts[2];
    int channels = 0;
    for (const auto& [number, name] : device->analog) {
        if (!ReadChannel(zip.get(), number, name, volts[channels], refusal)) return Refuse(refusal);
        ++channels;
    }
    const std::size_t n =
        channels == 2 ? std::min(volts[0].size(), volts[1].size()) : volts[0].size();
    if (n > FrameHeader::kMaxPoints) return Refuse(TooManyPoints(n));
    if (n < FrameHeader::kMinPoints) return Refuse(TooFewPoints(n));
    volts[0].resize(n);
    volts[1].resize(n);  // a single channel: channel 2 at zero

    SavedFrame capture;
    capture.channels = channels;
    {
        int c = 0;
        for (const auto& entry : device->analog) {
            if (entry.second != (c == 0 ? "CH1" : "CH2")) capture.names[c] = entry.second;
            ++c;
        }
    }
    DecodedFrame& f = capture.frame;
    const std::optional<OwnEntry> own = channels == 2 ? ReadOwnEntry(zip.get(), n) : std::nullopt;
    if (own) {
        f.header = own->header;
        capture.rate = own->rate.Known() ? own->rate : RateOf(f.header);
        capture.clipped = own->clipped;
        capture.probesKnown = own->probesKnown;
        capture.probeFactor1 = own->probe[0];
        capture.probeFactor2 = own->probe[1];
        VoltsToCountsAt(volts[0], double(f.header.UvPerCnt1()), f.channel1);
        VoltsToCountsAt(volts[1], double(f.header.UvPerCnt2()), f.channel2);
        return {capture, {}};
    }
    std::uint32_t uv[2] = {1, 1};
    VoltsToCounts(volts[0], f.channel1, uv[0]);
    VoltsToCounts(volts[1], f.channel2, uv[1]);
    capture.rate = device->sampleRate;
    capture.probesKnown = false;
    capture.clipped = std::array<bool, 2>{ClippedInFile(volts[0]), ClippedInFile(volts[1])};
    f.header =
        MakeHeader(static_cast<std::uint32_t>(n), HeaderIntervalFor(capture.rate), uv[0], uv[1]);
    return {capture, {}};
}

}  // namespace Varnel
