// sigrok sessions as other instruments write them, at the rates real scopes
// sample at: each is read with its true rate, and every time figure of the
// plot, the readout and a file saved from it follows that rate. The truth is
// the signal each session is made of.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/Measurements.h"
#include "capture/CaptureFile.h"
#include "capture/SampleCsvReader.h"
#include "capture/SessionFiles.h"
#include "capture/SigrokSession.h"
#include "display/PlotModel.h"

namespace Varnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Session {
    const char* name;
    const char* rateText;  // as the metadata gives it
    SampleRate rate;       // what it means
    std::size_t points;
    int chunks;
    double toneHz;
    double amplitude;            // volts
    double offset;               // volts
    const char* timeLabel;       // grid line 1
    const char* frequencyLabel;  // the right edge, half the rate
    bool clipped = false;
    double floor = -1e9;  // where the instrument's input ends
    double ceiling = 1e9;
};

const Session kSessions[] = {
    {"1 kHz", "1 kHz", SampleRate::Hertz(1000), 4096, 1, 23.0, 1.5, 0.0, "400mSec", "500Hz"},
    {"44.1 kHz", "44100", SampleRate::Hertz(44100), 4096, 1, 1000.0, 0.075, 0.0, "9.07mSec",
     "22.1kHz"},
    {"1 MHz", "1 MHz", SampleRate::Hertz(1000000), 4096, 1, 23000.0, 1.5, 0.0, "400uSec",
     "500000Hz"},
    {"2.5 MHz with offset", "2.5 MHz", SampleRate::Hertz(2500000), 4096, 1, 23000.0, 1.0, 4.4,
     "160uSec", "1.25MHz"},
    {"8 MHz in chunks", "8000000", SampleRate::Hertz(8000000), 8192, 3, 23000.0, 2.0, 0.0,
     "100uSec", "4MHz"},
    {"100 MHz", "100 MHz", SampleRate::Hertz(100000000), 4096, 1, 2.3e6, 0.5, 0.0, "4uSec",
     "50MHz"},
    {"clipped below", "1 MHz", SampleRate::Hertz(1000000), 4096, 1, 1000.0, 2.0, 0.0, "400uSec",
     "500000Hz", true, -1.5},
    {"clipped above, with offset", "2.5 MHz", SampleRate::Hertz(2500000), 4096, 2, 2000.0, 1.0, 3.0,
     "160uSec", "1.25MHz", true, -1e9, 3.8},
};

std::vector<float> Tone(const Session& s) {
    std::vector<float> volts(s.points);
    for (std::size_t i = 0; i < s.points; ++i) {
        const double v =
            s.offset + s.amplitude * std::sin(2 * kPi * s.toneHz * double(i) / s.rate.Hz() + 0.3);
        volts[i] = float(std::clamp(v, s.floor, s.ceiling));
    }
    return volts;
}

// One analog channel after eight logic ones, as a logic analyser with an
// analog input writes it, in `chunks` entries.
std::string SessionBytes(const Session& s) {
    const std::vector<float> volts = Tone(s);
    std::vector<std::pair<std::string, std::string>> entries = {
        {"version", "2\n"},
        {"metadata", std::string("[global]\nsigrok version=0.5.2\n\n[device 1]\n"
                                 "capturefile=logic-1\ntotal probes=8\nsamplerate=") +
                         s.rateText + "\ntotal analog=1\nanalog9=A0\n"},
    };
    const std::size_t per = (volts.size() + s.chunks - 1) / s.chunks;
    for (int c = 0; c < s.chunks; ++c) {
        const std::size_t from = c * per;
        const std::size_t to = std::min(volts.size(), from + per);
        entries.push_back({"analog-1-9-" + std::to_string(c + 1),
                           Testing::Floats({volts.begin() + from, volts.begin() + to})});
    }
    return Testing::Zip(entries);
}

// The readout of the plot showing the frame: its frequency, through the
// same model the window draws with.
std::optional<double> PlotFrequency(const SavedFrame& saved) {
    PlotModel model;
    PlotView view;
    view.options.measurements = true;
    model.SetView(view);
    model.SetFrame(saved.frame.channel1, saved.frame.channel2, saved.frame.header, OriginOf(saved));
    return model.Measurements().channel[0].frequencyHz;
}

TEST(ForeignSession, EachRateIsReadAndUsedExactly) {
    for (const Session& s : kSessions) {
        SCOPED_TRACE(s.name);
        const CaptureRead read = DecodeSigrok(SessionBytes(s));
        ASSERT_TRUE(read.capture) << read.error;
        const SavedFrame& saved = *read.capture;
        EXPECT_EQ(saved.rate, s.rate);
        EXPECT_EQ(saved.frame.header.Points(), s.points);
        EXPECT_EQ(saved.frame.header.SampleInterval(), HeaderIntervalFor(s.rate));

        // Clipped only where the instrument's input ended, on either side.
        PlotModel readout;
        PlotView measuring;
        measuring.options.measurements = true;
        measuring.showSpectrum[0] = true;  // the readout's peak is found for a spectrum shown
        readout.SetView(measuring);
        readout.SetFrame(saved.frame.channel1, saved.frame.channel2, saved.frame.header,
                         OriginOf(saved));
        EXPECT_EQ(readout.Measurements().channel[0].clipped, s.clipped);
        EXPECT_FALSE(readout.Measurements().channel[1].clipped);

        // The scale fits the largest magnitude into 2047 counts.
        double largest = 0.0;
        for (float v : Tone(s)) largest = std::max(largest, std::fabs(double(v)));
        EXPECT_EQ(saved.frame.header.UvPerCnt1(), std::uint32_t(std::ceil(largest * 1e6 / 2047.0)));
        // The readout's peak is the tone, its level the tone's RMS in dBV.
        const std::optional<SpectrumPeak>& peak = readout.Measurements().channel[0].peak;
        ASSERT_TRUE(peak);
        EXPECT_NEAR(peak->frequencyHz, s.toneHz, 0.02 * s.rate.Hz() / double(s.points));
        if (!s.clipped) {
            EXPECT_NEAR(peak->levelDbV, 20.0 * std::log10(s.amplitude / std::sqrt(2.0)), 0.1);
        }

        const std::optional<double> hz = PlotFrequency(saved);
        ASSERT_TRUE(hz);
        EXPECT_NEAR(*hz, s.toneHz, s.toneHz * 1e-3);

        PlotModel model;
        model.SetFrame(saved.frame.channel1, saved.frame.channel2, saved.frame.header,
                       OriginOf(saved));
        const GridGeometry grid = model.Grid(1000, 600);
        EXPECT_EQ(grid.TimeLabel(1), s.timeLabel);
        EXPECT_EQ(grid.FrequencyLabel(10), s.frequencyLabel);

        // Saved again, as a session and as our CSV, the rate comes back.
        const CaptureRead session = DecodeSigrok(EncodeSigrok(saved).value());
        ASSERT_TRUE(session.capture) << session.error;
        EXPECT_EQ(RateOf(*session.capture), s.rate);
        EXPECT_EQ(session.capture->clipped, saved.clipped);
        EXPECT_EQ(session.capture->frame.channel1, saved.frame.channel1);
        std::istringstream csv(EncodeCapture(CaptureFormat::Csv, {}, saved).value());
        SampleCsvReader reader(csv);
        const std::optional<SavedFrame> back = reader.Next();
        ASSERT_TRUE(back) << reader.Error();
        EXPECT_EQ(RateOf(*back), s.rate);
        EXPECT_EQ(back->frame.channel1, saved.frame.channel1);
        const std::optional<double> again = PlotFrequency(*back);
        ASSERT_TRUE(again);
        EXPECT_DOUBLE_EQ(*again, *hz);
    }
}

// The times in a CSV saved from a fast capture stay apart: 8 MHz is 125 ns a
// sample, which six places of a second would write as 0 for every sample.
TEST(ForeignSession, CsvTimesOfAFastRateCarryPicoseconds) {
    const Session& s = kSessions[4];
    const CaptureRead read = DecodeSigrok(SessionBytes(s));
    ASSERT_TRUE(read.capture);
    const std::string csv = EncodeCapture(CaptureFormat::Csv, {}, *read.capture).value();
    EXPECT_NE(csv.find("# SampleInterval: 0.125000 us; rate 8000000 Hz\n"), std::string::npos);
    EXPECT_NE(csv.find("\n3,0.000000375000,"), std::string::npos);
    // A board frame's file is as it always was.
    SavedFrame board = *read.capture;
    board.rate = SampleRate();
    board.frame.header.SetSampleInterval(4);
    const std::string plain = EncodeCapture(CaptureFormat::Csv, {}, board).value();
    EXPECT_NE(plain.find("# SampleInterval: 4 us\n"), std::string::npos);
    EXPECT_NE(plain.find("\n3,0.000012,"), std::string::npos);
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

std::string OversizedSession(std::size_t chunkPoints, int chunks) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"version", "2\n"},
        {"metadata", "[device 1]\nsamplerate=10 MHz\ntotal analog=1\nanalog1=CH1\n"},
    };
    const std::vector<float> chunk(chunkPoints, 0.25f);
    for (int c = 1; c <= chunks; ++c)
        entries.push_back({"analog-1-1-" + std::to_string(c), Testing::Floats(chunk)});
    return Testing::Zip(entries);
}

std::string LongCsv(std::size_t rows) {
    std::string text =
        "# Varnel\n# Points: 4096\nframe,index,time_s,ch1_counts,ch2_counts,ch1_V,ch2_V\n";
    for (std::size_t i = 0; i < rows; ++i)
        text += "0," + std::to_string(i) + ",0.000001,1,1,0.000001,0.000001\n";
    return text;
}

// A file too large for a frame says how large it is: every chunk counted,
// every row of the frame counted, in 64 bits.
TEST(ForeignSession, AFileTooLargeForAFrameSaysItsTrueSize) {
    struct Case {
        const char* name;
        std::string reason;
        const char* holds;
    };
    std::string csvReason;
    {
        std::istringstream in(LongCsv(40000));
        SampleCsvReader reader(in);
        EXPECT_FALSE(reader.Next());
        csvReason = reader.Error();
    }
    const Case cases[] = {
        {"eight chunks", DecodeSigrok(OversizedSession(8000, 8)).error, "64000"},
        {"one chunk", DecodeSigrok(OversizedSession(40000, 1)).error, "40000"},
        {"the first chunk fits", DecodeSigrok(OversizedSession(30000, 3)).error, "90000"},
        {"csv", csvReason, "40000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reason, std::string("It holds ") + c.holds +
                                " points per channel; at most 32768 can be shown.")
            << c.name;
    }
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// One entry of a zip's bytes, for a look at what a saved session holds.
std::string EntryOf(const std::string& bytes, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    std::string data;
    zip_stat_t st;
    if (zip && zip_stat(zip, name, 0, &st) == 0) {
        data.resize(st.size);
        zip_file_t* f = zip_fopen(zip, name, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    if (zip) zip_close(zip);
    return data;
}

// Saved again, another instrument's session keeps the names of its channels
// and names no probe, in either format, and reads back the same way.
TEST(ForeignSession, SavedAgainItKeepsItsChannelNamesAndNamesNoProbe) {
    std::vector<float> a(1000), b(1000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = float(std::sin(i * 0.05));
        b[i] = float(0.5 * std::cos(i * 0.05));
    }
    const std::string foreign = Testing::Zip({
        {"version", "2\n"},
        {"metadata",
         "[device 1]\nsamplerate=20 MHz\ntotal analog=2\nanalog1=Probe A\n"
         "analog2=CH4\n"},
        {"analog-1-1-1", Testing::Floats(a)},
        {"analog-1-2-1", Testing::Floats(b)},
    });
    const CaptureRead read = DecodeSigrok(foreign);
    ASSERT_TRUE(read.capture) << read.error;
    EXPECT_EQ(read.capture->names, (std::array<std::string, 2>{"Probe A", "CH4"}));
    EXPECT_FALSE(read.capture->probesKnown);

    const std::string again = EncodeSigrok(*read.capture).value();
    const std::string metadata = EntryOf(again, "metadata");
    EXPECT_NE(metadata.find("\nanalog1=Probe A\nanalog2=CH4\n"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("samplerate=20000000\n"), std::string::npos) << metadata;
    EXPECT_EQ(EntryOf(again, "varnel-frame").find("probe"), std::string::npos);
    const CaptureRead back = DecodeSigrok(again);
    ASSERT_TRUE(back.capture) << back.error;
    EXPECT_EQ(back.capture->names, read.capture->names);
    EXPECT_FALSE(back.capture->probesKnown);
    EXPECT_EQ(back.capture->frame.channel1, read.capture->frame.channel1);
    EXPECT_EQ(back.capture->frame.header.bytes, read.capture->frame.header.bytes);

    const std::string csv = EncodeCapture(CaptureFormat::Csv, {}, *read.capture).value();
    EXPECT_NE(csv.find(" uV/count; probe unknown; name Probe A\n# Ch2: "), std::string::npos)
        << csv.substr(0, 400);
    EXPECT_NE(csv.find(" uV/count; probe unknown; name CH4\nindex,"), std::string::npos)
        << csv.substr(0, 400);
    std::istringstream in(csv);
    SampleCsvReader reader(in);
    const std::optional<SavedFrame> fromCsv = reader.Next();
    ASSERT_TRUE(fromCsv) << reader.Error();
    EXPECT_FALSE(fromCsv->probesKnown);
    EXPECT_EQ(fromCsv->names, read.capture->names);
    EXPECT_EQ(fromCsv->frame.channel1, read.capture->frame.channel1);
    // A name that would split the comment line into cells or fields is kept
    // without what would split it.
    SavedFrame odd = *read.capture;
    odd.names = {"In, left; 1", ""};
    std::istringstream oddIn(EncodeCapture(CaptureFormat::Csv, {}, odd).value());
    SampleCsvReader oddReader(oddIn);
    const std::optional<SavedFrame> oddBack = oddReader.Next();
    ASSERT_TRUE(oddBack) << oddReader.Error();
    EXPECT_EQ(oddBack->names, (std::array<std::string, 2>{"In_ left_ 1", ""}));

    // Our own files name their probes as before.
    SavedFrame own = *back.capture;
    own.probesKnown = true;
    own.probeFactor1 = 10;
    own.names = {};
    const std::string ours = EncodeSigrok(own).value();
    EXPECT_NE(EntryOf(ours, "varnel-frame").find("probe1=10\nprobe2=1\n"), std::string::npos);
    EXPECT_NE(EntryOf(ours, "metadata").find("analog1=CH1\nanalog2=CH2\n"), std::string::npos);
    const std::string oursCsv = EncodeCapture(CaptureFormat::Csv, {}, own).value();
    EXPECT_EQ(oursCsv.find("; name"), std::string::npos);
}

}  // namespace
}  // namespace Varnel

namespace Varnel {
namespace {

// A file's frame is drawn at a scale of its own: the finest selector step
// that shows the whole frame, with the labels saying so; the panel's own
// scale is left as it is and comes back with the board's next frame.
TEST(ForeignSession, AnOpenedFrameIsDrawnAtItsOwnScale) {
    struct Case {
        double peakVolts;
        float mvPerDivision;
        const char* topLabel;
    };
    const Case cases[] = {
        {0.075, 200.0f, "1.0V"},  // 75 mV: the finest step, not the panel's 24 V
        {2.5, 800.0f, "4.0V"},    // 2.5 V needs 5 x 800 mV
        {3.9, 800.0f, "4.0V"},    {4.1, 1600.0f, "8.0V"},
        {30.0, 4800.0f, "24.0V"},  // beyond every step: the coarsest
    };
    constexpr int kW = 1000, kH = 800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peakVolts);
        std::vector<float> volts(2000);
        for (std::size_t i = 0; i < volts.size(); ++i)
            volts[i] = float(c.peakVolts * std::sin(2 * kPi * double(i) / 200.0));
        const CaptureRead read = DecodeSigrok(Testing::Zip({
            {"version", "2\n"},
            {"metadata", "[device 1]\nsamplerate=1 MHz\ntotal analog=1\nanalog1=A0\n"},
            {"analog-1-1-1", Testing::Floats(volts)},
        }));
        ASSERT_TRUE(read.capture) << read.error;

        PlotModel model;
        PlotView panel;
        panel.scaleMv = {4800.0f, 4800.0f};  // the panel at 24 V full scale
        model.SetView(panel);
        model.SetFrame(read.capture->frame.channel1, read.capture->frame.channel2,
                       read.capture->frame.header, OriginOf(*read.capture));
        EXPECT_EQ(model.ShownScaleMv(0), c.mvPerDivision);
        EXPECT_EQ(model.View().scaleMv[0], 4800.0f);
        EXPECT_EQ(ScaleLabelText(model.Grid(kW, kH).scaleMv[0], 0), c.topLabel);
        // The trace reaches as far from the centre as its peak is of the
        // labelled full scale (five divisions, half the height).
        int highest = kH;
        model.ForEachLine(kW, kH, [&](Rgb colour, const std::vector<PlotPoint>& points, bool) {
            if (colour.r != Channel1Colour.r || colour.g != Channel1Colour.g ||
                colour.b != Channel1Colour.b)
                return;
            for (const PlotPoint& p : points) highest = std::min(highest, p.y);
        });
        const double shown = std::min(1.0, c.peakVolts / (5.0 * c.mvPerDivision / 1000.0));
        EXPECT_NEAR(kH / 2 - highest, shown * kH / 2, 2.0);
        // A voltage cursor at the top edge reads the labelled full scale.
        EXPECT_NEAR(CursorCounts(0.0) * model.DrawnVoltsPerCount(0), 5.0 * c.mvPerDivision / 1000.0,
                    1e-3);

        // The board's next frame is drawn at the panel's scale again.
        DecodedFrame board = read.capture->frame;
        model.SetFrame(board.channel1, board.channel2, board.header);
        EXPECT_EQ(model.ShownScaleMv(0), 4800.0f);
        EXPECT_EQ(ScaleLabelText(model.Grid(kW, kH).scaleMv[0], 0), "24.0V");
    }
}

}  // namespace
}  // namespace Varnel
