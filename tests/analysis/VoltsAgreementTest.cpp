// The graticule, the measurements, the cursors and the sample files must give
// the same volts for the same frame and settings: volts at the board's input,
// whatever the probe selector says.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BoardModel.h"
#include "analysis/Measurements.h"
#include "display/MeasureOverlay.h"
#include "protocol/Commands.h"
#include "protocol/FrameAssembler.h"
#include "capture/SampleCsv.h"
#include "support/CsvSupport.h"

namespace Varnel {
namespace {

DecodedFrame BoardFrame(int scale, double amplitudeV) {
    Sim::BoardModel board(3);
    board.SetGenerator(0, {Sim::Waveform::Sine, 1000.0, amplitudeV});
    EXPECT_TRUE(board.Apply("%X" + std::to_string(scale) + "\r"));
    std::vector<std::uint8_t> bytes;
    board.BuildFrame(bytes);
    FrameAssembler assembler;
    EXPECT_EQ(assembler.Append(bytes.data(), bytes.size()), FrameAssembler::Status::FrameReady);
    DecodedFrame frame;
    assembler.TakeFrame(frame);
    return frame;
}

TEST(VoltsAgreement, GraticuleCursorsMeasurementsAndSampleFileAgree) {
    for (int scale = 0; scale < 8; ++scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // A 0.5 V sine fits every range but the most sensitive two.
        const double amplitude = scale >= 6 ? 0.2 : 0.5;
        const DecodedFrame frame = BoardFrame(scale, amplitude);
        const double voltsPerCount = VoltsPerCount(frame.header, 0);
        const float millivoltsPerDivision = *ScaleMillivolts(scale);

        // Cursor on grid row i reads the row's label, to the board's rounding
        // of its microvolts per count.
        for (int row = 0; row <= 10; ++row) {
            const double label = (5 - row) * millivoltsPerDivision / 1000.0;
            const double cursor = CursorCounts(row / 10.0) * voltsPerCount;
            EXPECT_NEAR(cursor, label, 0.001 * std::abs(label) + 1e-9) << "row " << row;
        }

        // The measurement reads the generator's amplitude, not ten times it.
        const ChannelMeasurements m = MeasureChannel(frame.channel1.data(), frame.channel1.size(),
                                                     SampleSeconds(frame.header), voltsPerCount);
        EXPECT_FALSE(m.clipped);
        EXPECT_NEAR(m.MaxVolts(), amplitude, 0.02 * amplitude + 4 * voltsPerCount);

        // The sample file's volts column, with a 10x probe selected, holds
        // the same volts as the measurement for the largest sample.
        SampleCsvSource source;
        source.probeFactor1 = 10;
        const std::optional<Testing::CsvTable> table =
            Testing::ReadCsv(FormatSampleCsv(source, frame));
        ASSERT_TRUE(table);
        const std::size_t at = static_cast<std::size_t>(
            std::max_element(frame.channel1.begin(), frame.channel1.end()) -
            frame.channel1.begin());
        const std::optional<std::int64_t> microvolts = Testing::ReadMillionths(table->rows[at][4]);
        ASSERT_TRUE(microvolts);
        EXPECT_NEAR(*microvolts * 1e-6, m.MaxVolts(), 1e-9);
        EXPECT_NE(table->comments[5].find("probe 10x"), std::string::npos);
    }
}

}  // namespace
}  // namespace Varnel
