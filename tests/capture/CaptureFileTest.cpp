/*
 * Checks that a captured frame survives being written as a sigrok session or CSV and read back,
 * and that WAV output has the right bytes. MakeCapture builds the frame; the encoders turn it into
 * a string, which goes back through DecodeSigrok or SampleCsvReader, or is picked apart with
 * libzip, U32At and F32At. Hand-made sessions and CSV texts cover foreign, older, cut-off and
 * unusable input. Readers report failure by an empty result and a reason, so the tests assert the
 * result before they dereference it.
 */
#include "capture/CaptureFile.h"
#include "capture/SampleCsvReader.h"
#include "capture/SessionFiles.h"
#include "capture/SigrokSession.h"
#include "capture/WavFile.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

using Testing::Floats;
using Testing::Zip;

// A frame of `points` points with values across the whole count range, so
// that volts of many magnitudes go through the float conversions.
SavedFrame MakeCapture(std::uint32_t points, std::uint32_t interval = 20) {
    // The two channels get different scales, probe factors and sample patterns, so a reader or
    // writer that swaps them is caught.
    SavedFrame c;
    c.frame.header = MakeFrameHeader(points, interval);
    c.frame.header.SetUvPerCnt1(1171);
    c.frame.header.SetUvPerCnt2(2500);
    // An arbitrary position, there so that the header comparison after a round trip also covers
    // this field.
    c.frame.header.SetSyncPos(77);
    for (std::uint32_t i = 0; i < points; ++i) {
        // 7919 is odd, so the values do not repeat within 65536 points: -32768, -24849, -16930 and
        // so on. The subtraction is unsigned and wraps; the cast to 16 bits brings back the signed
        // value.
        c.frame.channel1.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
        // A ramp from -2048 to 2048 that starts again after 4097 points. The cast to int comes
        // before the subtraction, so the result can go negative.
        c.frame.channel2.push_back(static_cast<std::int16_t>(int(i % 4097) - 2048));
    }
    c.probeFactor1 = 10;
    c.probeFactor2 = 1;
    return c;
}

// Reads four bytes, lowest first, as WAV stores them. Nothing checks the length here: the caller
// must know that at + 4 lies within the string, which is why sizes are asserted before samples are
// read.
std::uint32_t U32At(const std::string& s, std::size_t at) {
    return FrameHeader::ReadU32(reinterpret_cast<const std::uint8_t*>(s.data() + at));
}

// Copies the bits with memcpy, since reading an integer through a float pointer is undefined
// behaviour in C++.
float F32At(const std::string& s, std::size_t at) {
    const std::uint32_t bits = U32At(s, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Only the part after the last dot counts, so "sr" without a dot and "x.sr.bak" have no format.
// CaptureFormatNamed, by contrast, takes the lower-case name alone and refuses "WAV".
TEST(CaptureFile, FormatFollowsTheExtensionInAnyCase) {
    const struct {
        const char* path;
        std::optional<CaptureFormat> format;
    } cases[] = {
        {"run.sr", CaptureFormat::Sigrok}, {"RUN.SR", CaptureFormat::Sigrok},
        {"a/b.wav", CaptureFormat::Wav},   {"x.Csv", CaptureFormat::Csv},
        {"x.png", std::nullopt},           {"sr", std::nullopt},
        {"x.sr.bak", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CaptureFormatFor(c.path), c.format) << c.path;
    EXPECT_EQ(CaptureFormatNamed("wav"), CaptureFormat::Wav);
    EXPECT_EQ(CaptureFormatNamed("WAV"), std::nullopt);
}

// Counts become float volts in the session and must come back as the same counts. At 1171 uV per
// count the largest value is 38.371328 V, and a float's 24-bit mantissa still resolves single
// counts there.
TEST(CaptureFile, SigrokSessionReadsBackToTheSameFrame) {
    // 32768 is the longest frame accepted; the refusal test below sends 32769.
    for (std::uint32_t points : {128u, 1000u, 32768u}) {
        const SavedFrame saved = MakeCapture(points);
        const std::optional<std::string> bytes = EncodeSigrok(saved);
        ASSERT_TRUE(bytes);
        const CaptureRead read = DecodeSigrok(*bytes);
        ASSERT_TRUE(read.capture) << read.error;
        // Comparing the raw header bytes covers every field at once, the sync position included.
        EXPECT_EQ(read.capture->frame.header.bytes, saved.frame.header.bytes) << points;
        EXPECT_EQ(read.capture->frame.channel1, saved.frame.channel1) << points;
        EXPECT_EQ(read.capture->frame.channel2, saved.frame.channel2) << points;
        EXPECT_EQ(read.capture->probeFactor1, 10);
        EXPECT_EQ(read.capture->probeFactor2, 1);
    }
}

// Opens the archive with libzip instead of DecodeSigrok, so that a mistake shared by encoder and
// decoder cannot hide itself. The interval of 4 us gives the expected rate: 1000000 / 4 = 250000.
TEST(CaptureFile, SigrokSessionHoldsWhatSigrokReads) {
    const SavedFrame saved = MakeCapture(128, 4);
    const std::string bytes = *EncodeSigrok(saved);
    zip_error_t error;
    // The 0 tells libzip not to free the buffer. It reads straight from bytes, which must
    // therefore outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    // Reads a whole entry by name. A missing one gives a marker text, so the comparison or size
    // check that follows fails with something readable instead of reading through a null file.
    auto entry = [&](const char* name) {
        zip_stat_t st;
        if (zip_stat(zip, name, 0, &st) != 0) return std::string("<missing>");
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen(zip, name, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        return data;
    };
    EXPECT_EQ(entry("version"), "2");
    const std::string metadata = entry("metadata");
    for (const char* line : {"[global]\n", "[device 1]\n", "samplerate=250000\n",
                             "total analog=2\n", "analog1=CH1\n", "analog2=CH2\n"}) {
        EXPECT_NE(metadata.find(line), std::string::npos) << line;
    }
    const std::string ch1 = entry("analog-1-1-1");
    const std::string ch2 = entry("analog-1-2-1");
    // One 4-byte float per point. The loop below reads up to this length without checking, hence
    // ASSERT and not EXPECT.
    ASSERT_EQ(ch1.size(), 4u * 128);
    ASSERT_EQ(ch2.size(), 4u * 128);
    // For i = 0, channel 1 holds -32768 * 1171 / 1e6 = -38.371328 V, although its probe factor is
    // 10.
    for (std::size_t i = 0; i < 128; ++i) {
        // Volts at the board's input, whatever the probe: counts * uV/count.
        EXPECT_FLOAT_EQ(F32At(ch1, 4 * i), float(saved.frame.channel1[i] * 1171 / 1e6));
        EXPECT_FLOAT_EQ(F32At(ch2, 4 * i), float(saved.frame.channel2[i] * 2500 / 1e6));
    }
    zip_close(zip);
}

TEST(CaptureFile, ForeignSigrokSessionGetsAScaleThatFitsThePlot) {
    std::vector<float> volts(200);
    for (std::size_t i = 0; i < volts.size(); ++i) volts[i] = float(std::sin(i * 0.1) * 3.0);
    // The largest magnitude of the trace, as the sine stays within 3 V. It alone decides the scale
    // expected below.
    volts[7] = -4.094f;
    // Eight logic channels come first, so the analog one is number 9, in two chunks.
    const std::string bytes = Zip({
        {"version", "2\n"},
        {"metadata",
         "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n"
         "total probes=8\nsamplerate=2 MHz\ntotal analog=1\nanalog9=A0\n"},
        {"analog-1-9-1", Floats({volts.begin(), volts.begin() + 150})},
        {"analog-1-9-2", Floats({volts.begin() + 150, volts.end()})},
    });
    const CaptureRead read = DecodeSigrok(bytes);
    ASSERT_TRUE(read.capture) << read.error;
    const DecodedFrame& f = read.capture->frame;
    EXPECT_EQ(read.capture->channels, 1);
    // 150 points from the first chunk and 50 from the second, joined in order.
    EXPECT_EQ(f.header.Points(), 200u);
    EXPECT_EQ(f.header.SampleInterval(), 1u);  // 2 MHz rounds to whole microseconds
    EXPECT_EQ(f.header.UvPerCnt1(), 2000u);    // 4.094 V / 2047 counts
    ASSERT_EQ(f.channel1.size(), 200u);
    EXPECT_EQ(f.channel1[7], -2047);
    for (std::size_t i = 0; i < 200; ++i) {
        // Rounding to whole counts of 2000 uV may move a sample by half a count, 1000 uV.
        EXPECT_NEAR(f.channel1[i] * 2000e-6, volts[i], 1000e-6) << i;
        // The session has one analog channel, so the second is filled with zeros to the same
        // length.
        EXPECT_EQ(f.channel2[i], 0);
    }
}

// Each case is meant to fail for one reason, and the message must name it, so being refused on
// other grounds does not pass.
TEST(CaptureFile, SessionsThatCannotBeShownAreRefusedWithAReason) {
    const std::string meta2 = "[device 1]\nsamplerate=1000\nanalog1=A\nanalog2=B\n";
    // 128 points is a length the reader accepts, so a case using it is not refused for its size.
    const std::vector<float> ok(128, 0.5f);
    // Torn samples are 128 * 4 + 1 = 513 bytes, not a whole number of floats. The three-channel
    // session holds no sample entries, so its channel count has to be judged before the missing
    // data.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"not a zip", "PK\3\4 but nothing else", "not a zip"},
        {"no metadata", Zip({{"version", "2"}}), "no version or metadata"},
        {"version 1", Zip({{"version", "1"}, {"metadata", meta2}}), "version other than 2"},
        {"logic only",
         Zip({{"version", "2"}, {"metadata", "[device 1]\nsamplerate=1000\nprobe1=D0\n"}}),
         "no analog channels"},
        {"three channels",
         Zip({{"version", "2"},
              {"metadata", "[device 1]\nsamplerate=1000\nanalog1=A\nanalog2=B\nanalog3=C\n"}}),
         "3 analog channels"},
        {"no rate",
         Zip({{"version", "2"},
              {"metadata", "[device 1]\nanalog1=A\n"},
              {"analog-1-1-1", Floats(ok)}}),
         "no sample rate"},
        {"too long",
         Zip({{"version", "2"},
              {"metadata", meta2},
              {"analog-1-1-1", Floats(std::vector<float>(32769, 0.f))},
              {"analog-1-2-1", Floats(std::vector<float>(32769, 0.f))}}),
         "32769 points"},
        {"too short",
         Zip({{"version", "2"},
              {"metadata", meta2},
              {"analog-1-1-1", Floats({1.f, 2.f})},
              {"analog-1-2-1", Floats({1.f, 2.f})}}),
         "2 points"},
        {"torn samples",
         Zip({{"version", "2"}, {"metadata", meta2}, {"analog-1-1-1", Floats(ok) + "x"}}),
         "damaged"},
    };
    for (const auto& c : cases) {
        const CaptureRead read = DecodeSigrok(c.bytes);
        EXPECT_FALSE(read.capture) << c.what;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.what << ": " << read.error;
    }
}

// Reads the header at the fixed offsets of a RIFF file whose fmt chunk comes first, then finds the
// comment and data chunks by name.
TEST(CaptureFile, WavIsTwoFloatChannelsAtTheFrameRateWithFullScaleAt2048Counts) {
    SavedFrame c = MakeCapture(128, 20);
    c.frame.channel1[0] = 2048;
    c.frame.channel1[1] = -32768;  // far beyond full scale: kept, not clipped
    c.frame.channel2[0] = -1;
    const std::string wav = EncodeWav(c);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(U32At(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // Two 16-bit fields are read as one 32-bit number: the format tag is the low half, the channel
    // count the high half. The bits per sample at offset 34 are likewise the high half of the word
    // at 32.
    EXPECT_EQ(U32At(wav, 20) & 0xffff, 3u);  // IEEE float
    EXPECT_EQ(U32At(wav, 20) >> 16, 2u);     // channels
    EXPECT_EQ(U32At(wav, 24), 50000u);       // 20 us per sample
    EXPECT_EQ(U32At(wav, 32) >> 16, 32u);    // bits per sample
    const std::size_t comment = wav.find("ICMT");
    ASSERT_NE(comment, std::string::npos);
    // Samples are stored relative to 2048 counts, so this comment is what lets a reader get back
    // to volts: sample * 2048 * V/count.
    EXPECT_NE(wav.find("CH1 0.001171 V/count; CH2 0.002500 V/count", comment), std::string::npos);
    const std::size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    ASSERT_EQ(U32At(wav, data + 4), 128u * 8);
    // The data chunk is the last one: its 8-byte header and 128 pairs of 4-byte floats end the
    // file.
    ASSERT_EQ(wav.size(), data + 8 + 128 * 8);
    // Channels alternate: channel 1 of point 0 is at +8, channel 2 at +12, channel 1 of point 1 at
    // +16. There -32768 / 2048 = -16.
    EXPECT_EQ(F32At(wav, data + 8), 1.0f);
    EXPECT_EQ(F32At(wav, data + 12), -1.0f / 2048);
    EXPECT_EQ(F32At(wav, data + 16), -16.0f);
    for (std::size_t i = 2; i < 128; ++i) {
        // Exact equality holds because dividing a 16-bit count by a power of two loses nothing in
        // a float.
        EXPECT_EQ(F32At(wav, data + 8 + 8 * i), c.frame.channel1[i] / 2048.0f) << i;
        EXPECT_EQ(F32At(wav, data + 12 + 8 * i), c.frame.channel2[i] / 2048.0f) << i;
    }
}

// The closing 10 and 1 match the probe factors MakeCapture sets, so the header text and the frame
// agree.
const SampleCsvSource kAbout{"Varnel Version 1.52", "2026-12-16 09:30:00", "COM215", 10, 1};

TEST(CaptureFile, OwnCsvReadsBackToTheSameFrame) {
    const SavedFrame saved = MakeCapture(1000, 20);
    std::istringstream in(*EncodeCapture(CaptureFormat::Csv, kAbout, saved));
    SampleCsvReader reader(in);
    const std::optional<SavedFrame> read = reader.Next();
    ASSERT_TRUE(read) << reader.Error();
    EXPECT_EQ(read->frame.channel1, saved.frame.channel1);
    EXPECT_EQ(read->frame.channel2, saved.frame.channel2);
    EXPECT_EQ(read->frame.header.Points(), 1000u);
    EXPECT_EQ(read->frame.header.SampleInterval(), 20u);
    EXPECT_EQ(read->frame.header.UvPerCnt1(), 1171u);
    EXPECT_EQ(read->frame.header.UvPerCnt2(), 2500u);
    EXPECT_EQ(read->probeFactor1, 10);
    EXPECT_EQ(read->probeFactor2, 1);
    // A plain end of file gives no frame and an empty error; a refused file gives no frame and a
    // reason. Callers need both to tell them apart.
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.Error(), "");
}

TEST(CaptureFile, MathTraceIsWrittenBesideTheChannelsAndReadBackWithoutIt) {
    SavedFrame saved = MakeCapture(1000, 20);
    MathColumn math{"A-B_V", {}};
    for (std::size_t i = 0; i < 1000; ++i) {
        // The step is 1/512, so each value is exact in a float and the session can be compared
        // with ==. Point 7 is NaN, which stands for a gap in the trace.
        math.values.push_back(i == 7 ? std::numeric_limits<float>::quiet_NaN()
                                     : float(i) * 0.001953125f - 0.75f);
    }
    for (const CaptureFormat format : {CaptureFormat::Csv, CaptureFormat::Sigrok}) {
        SCOPED_TRACE(format == CaptureFormat::Csv ? "csv" : "sr");
        const std::string bytes = *EncodeCapture(format, kAbout, saved, &math);
        CaptureRead read;
        if (format == CaptureFormat::Csv) {
            EXPECT_NE(bytes.find("ch1_V,ch2_V,A-B_V\n"), std::string::npos);
            // Row 3's last field is M's value, row 7's is empty (a gap).
            std::istringstream lines(bytes);
            std::string line;
            std::vector<std::string> rows;
            while (std::getline(lines, line)) {
                if (!line.empty() && line[0] != '#') rows.push_back(line);
            }
            // rows[0] is the column header, so point i is in rows[i + 1]: point 3 in rows[4], the
            // gap at point 7 in rows[8].
            ASSERT_EQ(rows.size(), 1001u);
            EXPECT_FLOAT_EQ(std::stof(rows[4].substr(rows[4].rfind(',') + 1)), math.values[3]);
            EXPECT_EQ(rows[8].back(), ',');
            std::istringstream in(bytes);
            SampleCsvReader reader(in);
            read.capture = reader.Next();
            read.error = reader.Error();
        } else {
            zip_error_t error;
            zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
            zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            ASSERT_NE(zip, nullptr);
            zip_stat_t st;
            // The math trace is stored as a third analog channel, after the two of the board.
            ASSERT_EQ(zip_stat(zip, "analog-1-3-1", 0, &st), 0);
            std::string floats(st.size, '\0');
            zip_file_t* file = zip_fopen(zip, "analog-1-3-1", 0);
            zip_fread(file, floats.data(), st.size);
            zip_fclose(file);
            zip_close(zip);
            ASSERT_EQ(floats.size(), 4000u);
            EXPECT_EQ(F32At(floats, 4 * 3), math.values[3]);
            // NaN is unequal even to itself, so the gap needs isnan.
            EXPECT_TRUE(std::isnan(F32At(floats, 4 * 7)));
            read = DecodeSigrok(bytes);
        }
        ASSERT_TRUE(read.capture) << read.error;
        EXPECT_EQ(read.capture->frame.channel1, saved.frame.channel1);
        EXPECT_EQ(read.capture->frame.channel2, saved.frame.channel2);
        // The math trace is not counted as a channel, although the session holds three analog
        // entries.
        EXPECT_EQ(read.capture->channels, 2);
    }
    // A foreign session of three channels is still refused.
    const std::string three = Zip({{"version", "2"},
                                   {"metadata",
                                    "[device 1]\nsamplerate=1 kHz\ntotal analog=3\n"
                                    "analog1=A\nanalog2=B\nanalog3=C\n"},
                                   {"analog-1-1-1", Floats(std::vector<float>(200, 0.5f))},
                                   {"analog-1-2-1", Floats(std::vector<float>(200, 0.5f))},
                                   {"analog-1-3-1", Floats(std::vector<float>(200, 0.5f))}});
    EXPECT_FALSE(DecodeSigrok(three).capture);
}

// Files written before the volts left the probe out carry the volts at the
// probe tip; the comment's microvolts per count tell them apart.
TEST(CaptureFile, OlderCsvWithVoltsAtTheProbeTipReadsBackToTheSameScale) {
    const SavedFrame saved = MakeCapture(200, 20);
    std::string text = SampleCsvPreamble(kAbout, saved.frame.header, false);
    for (std::size_t i = 0; i < 200; ++i) {
        // Row 0 holds -32768 * 1171 * 10 uV = -383.713280 V. Volts over counts would give 11710
        // uV, ten times the 1171 expected back. Six decimals write whole microvolts, so nothing is
        // rounded away.
        const long long v1 = saved.frame.channel1[i] * 1171LL * 10;  // probe 10x
        const long long v2 = saved.frame.channel2[i] * 2500LL;       // probe 1x
        char row[160];
        std::snprintf(row, sizeof row, "%zu,%.6f,%d,%d,%.6f,%.6f\n", i, i * 20 / 1e6,
                      saved.frame.channel1[i], saved.frame.channel2[i], v1 / 1e6, v2 / 1e6);
        text += row;
    }
    std::istringstream in(text);
    SampleCsvReader reader(in);
    const std::optional<SavedFrame> read = reader.Next();
    ASSERT_TRUE(read) << reader.Error();
    EXPECT_EQ(read->frame.channel1, saved.frame.channel1);
    EXPECT_EQ(read->frame.header.UvPerCnt1(), 1171u);
    EXPECT_EQ(read->frame.header.UvPerCnt2(), 2500u);
}

// A recording as a killed program leaves it: two whole frames and a third
// cut off in the middle of a row.
TEST(CaptureFile, RecordingCutShortGivesItsWholeFrames) {
    SavedFrame a = MakeCapture(128, 4);
    SavedFrame b = MakeCapture(128, 8);
    b.frame.header.SetUvPerCnt1(500);  // the scale changed between frames
    std::string text = SampleCsvPreamble(kAbout, a.frame.header, true);
    AppendSampleCsvRows(text, a.frame, 0);
    AppendSampleCsvRows(text, b.frame, 1);
    AppendSampleCsvRows(text, a.frame, 2);
    // Both cuts, 30 and 800 bytes before the end, fall inside the third frame's 128 rows and leave
    // the first two whole.
    for (const std::size_t cut : {text.size() - 30, text.size() - 20 * 40}) {
        std::istringstream in(text.substr(0, cut));
        SampleCsvReader reader(in);
        // Each call of Next gives the following frame, so the order of these calls matters.
        const std::optional<SavedFrame> first = reader.Next();
        const std::optional<SavedFrame> second = reader.Next();
        ASSERT_TRUE(first && second) << reader.Error();
        EXPECT_EQ(first->frame.channel1, a.frame.channel1);
        EXPECT_EQ(second->frame.channel2, b.frame.channel2);
        // The preamble was written from a's header, with 4 us and 1171 uV, so 8 and 500 must come
        // from what was appended for b.
        EXPECT_EQ(second->frame.header.SampleInterval(), 8u);
        EXPECT_EQ(second->frame.header.UvPerCnt1(), 500u);
        // The torn frame is dropped without an error, since the frames before it are still good.
        EXPECT_FALSE(reader.Next());
        EXPECT_EQ(reader.Error(), "");
    }
}

TEST(CaptureFile, FilesThatAreNotSampleFilesAreRefusedWithAReason) {
    std::string big = "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V\n";
    // The loop includes 32768 and so writes 32769 rows, one more than a frame may hold.
    for (int i = 0; i <= 32768; ++i) big += std::to_string(i) + ",0.000000,0,0,0.000000,0.000000\n";
    std::string gap = "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V\n";
    // The index runs 99, 101, 101, 102. With 200 rows the length is acceptable, which leaves the
    // order as the reason to refuse.
    for (int i = 0; i < 200; ++i) gap += std::to_string(i == 100 ? 101 : i) + ",0,1,1,0.1,0.1\n";
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "no column header"},
        {"other csv", "a,b,c\n1,2,3\n", "no column header"},
        {"binary", std::string(5000, '\xff'), "no column header"},
        {"only header", "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V\n", "no samples"},
        {"bad row", "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V\n0,0,1,x,0,0\n1,0,0,0,0,0\n",
         "cannot be read"},
        {"gap", gap, "out of order"},
        {"too long", big, "32769 points"},
        {"too short", "index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V\n0,0,1,1,0.1,0.1\n",
         "1 points"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        SampleCsvReader reader(in);
        // The refusal must come from the first call, before any frame is handed out.
        EXPECT_FALSE(reader.Next()) << c.what;
        EXPECT_NE(reader.Error().find(c.reason), std::string::npos)
            << c.what << ": " << reader.Error();
    }
}

}  // namespace
}  // namespace Varnel
