/*
 * Declares the measure subcommand and runs its logging loop. MeasureFrames writes one header, then
 * takes a frame at a time from a FrameSource, measures it, adds the math columns if an expression
 * was given and passes the finished line to write. The header and the rows are put together in the
 * same order (base, math, peak), and a change to one must be made in the other. The loop ends on
 * the frame count, the duration, the stop flag, a failed capture or a failed write.
 */
#include "Measure.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "analysis/MathTrace.h"
#include "SelectorOptions.h"
#include "analysis/Measurements.h"
#include "capture/SampleCsv.h"

namespace Varnel::Cli {

namespace {

using Clock = std::chrono::steady_clock;

// Local time to the millisecond: rows of a fast log must still tell apart.
std::string RowTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is the part of the second that LocalTimestamp leaves out; both come from the
    // one reading of the clock, so they cannot fall in different seconds.
    const long millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    char fraction[8];
    // Zero-padded to three digits: 7 ms gives .007, where .7 would read as 700 ms.
    std::snprintf(fraction, sizeof fraction, ".%03ld", millis);
    return LocalTimestamp(seconds) + fraction;
}

// channel counts from 0 and is printed from 1, so 0 gives ch1.
std::string ChannelSummary(const ChannelMeasurements& m, int channel) {
    return "ch" + std::to_string(channel + 1) + " " + FormatMeasurement(m.frequencyHz, "Hz") + " " +
           FormatMeasurement(m.PeakToPeakVolts(), "Vpp") + (m.clipped ? " clipped" : "");
}

// Call it only with a result that is not a frame: Frame would fall into the default and come out
// as PortError.
MeasureEnd EndOf(FrameSource::Result result) {
    switch (result) {
        case FrameSource::Result::Stopped:
            return MeasureEnd::Stopped;
        case FrameSource::Result::NoAnswer:
            return MeasureEnd::NoAnswer;
        case FrameSource::Result::NotABoard:
            return MeasureEnd::NotABoard;
        default:
            return MeasureEnd::PortError;
    }
}

}  // namespace

// The options are bound to the fields of o by reference and filled in when app parses, so o must
// outlive the parsing.
CLI::App* AddMeasureCommand(CLI::App& app, MeasureOptions& o) {
    CLI::App* command = app.add_subcommand(
        "measure",
        "Initialise the board as the app does and log one CSV row of measurements per "
        "frame (volts at the board's input, whatever the probe)");
    command->add_option("--port", o.port, "Port name, COM1 to COM256")->required();
    CLI::Option* frames = command->add_option("--frames", o.frames, "Frames to measure")
                              ->check(CLI::Range(1L, 1000000000L));
    command
        ->add_option("--duration", o.durationSeconds,
                     "Seconds to measure for (default: until Ctrl+C)")
        ->check(CLI::Range(0.001, 1e7))
        ->excludes(frames);
    command
        ->add_option("--every", o.everySeconds,
                     "Least seconds from one measured frame to the next (default 0: every frame)")
        ->check(CLI::Range(0.0, 86400.0));
    command->add_option("--out", o.out, "CSV file, or - for standard output (default)");
    command
        ->add_option("--scale1", o.scale1,
                     "Channel 1 volts/div: 4.8V .. 0.2V or its index 0..7 (default 4.8V)")
        ->transform(ScaleWordOrIndex());
    command->add_option("--scale2", o.scale2, "Channel 2 volts/div, as --scale1 (default 4.8V)")
        ->transform(ScaleWordOrIndex());
    command
        ->add_option("--sweep", o.sweep,
                     "Sweep: X-Y, 62.5us, 0.25ms, 1ms, 4ms, 16ms or its index 0..5; default: the "
                     "board's own")
        ->transform(SweepWordOrIndex());
    command
        ->add_option("--timeout", o.timeoutSeconds,
                     "Seconds of silence before giving up (default 5)")
        ->check(CLI::Range(0.1, 600.0));
    command
        ->add_option("--math", o.math,
                     "Also measure M, computed from both channels: A+B, A-B, B-A, A*B, A/B, -A, "
                     "-B, abs(A), k*A+c, ddt(A), int(A), intdc(A) or smooth(A,N); its columns "
                     "start with m_")
        ->check([](const std::string& text) {
            // CLI11 takes an empty string from a check as acceptance and anything else as the
            // message to show, so the parser's own error reaches the user.
            std::string error;
            return ParseMathExpression(text, error) ? std::string() : error;
        });
    return command;
}

MeasureEnd MeasureFrames(SerialLink& port, const MeasureOptions& o, const std::atomic<bool>& stop,
                         const std::function<bool(const std::string&)>& write, long& rows) {
    rows = 0;
    CaptureLimits limits;
    // Rounded to whole milliseconds: the smallest timeout the option accepts, 0.1 s, becomes 100.
    limits.giveUpAfter = std::chrono::milliseconds(std::lround(o.timeoutSeconds * 1000));
    FrameSource source(port, limits);

    std::optional<MathSettings> math;
    if (!o.math.empty()) {
        std::string error;
        math = ParseMathExpression(o.math, error);
        if (!math) return MeasureEnd::OutputFailed;  // the option's check refused it already
    }
    std::string header = MeasurementCsvHeader();
    // Drops the line end so that more columns can follow; it is put back after the peak columns.
    header.pop_back();
    if (math) header += MathCsvHeaderColumns(*math);
    header += PeakCsvHeaderColumns() + "\n";
    if (!write(header)) return MeasureEnd::OutputFailed;
    MathTrace mathTrace;
    const Clock::time_point start = Clock::now();
    const auto every =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.everySeconds));
    const auto duration = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(o.durationSeconds));
    // A duration of 0 means no limit, and without the first test it would count as over at once.
    auto timeUp = [&] { return o.durationSeconds > 0 && Clock::now() - start >= duration; };
    Clock::time_point lastReport = start;
    DecodedFrame frame;
    // Both limits are looked at only between frames, so a frame begun just before the duration
    // ends is still measured and written.
    while (!(o.frames > 0 && rows >= o.frames) && !timeUp()) {
        // Taken before the frame is fetched, so the capture counts towards the interval: with 5 s
        // asked for and a frame that takes 2 s, about 3 s are left to wait. A frame slower than
        // the interval is followed by the next without a pause.
        const Clock::time_point frameStart = Clock::now();
        const FrameSource::Result result = source.Next(frame, stop);
        if (result != FrameSource::Result::Frame) return EndOf(result);
        const FrameMeasurements m = MeasureFrame(frame.channel1, frame.channel2, frame.header);
        std::string row;
        // rows is passed before it is incremented, so the first row gets 0.
        AppendMeasurementCsvRow(row, RowTime(), rows, m);
        // As with the header, the line end goes so that the math and peak fields can be appended.
        row.pop_back();
        if (math) {
            const FrameHeader& h = frame.header;
            ComputeMath(*math, frame.channel1.data(), frame.channel1.size(), VoltsPerCount(h, 0),
                        frame.channel2.data(), frame.channel2.size(), VoltsPerCount(h, 1),
                        SampleSeconds(h), mathTrace);
            AppendMathCsvFields(row, MeasureMath(mathTrace, SampleSeconds(h)));
        }
        AppendPeakCsvFields(row, m);
        row += '\n';
        // A row that could not be written is not counted, as rows goes up only afterwards.
        if (!write(row)) return MeasureEnd::OutputFailed;
        ++rows;
        const Clock::time_point now = Clock::now();
        if (now - lastReport >= std::chrono::seconds(1)) {
            lastReport = now;
            std::fprintf(stderr, "varnel-cli: %ld frames, %s, %s\n", rows,
                         ChannelSummary(m.channel[0], 0).c_str(),
                         ChannelSummary(m.channel[1], 1).c_str());
        }
        // Wait out the interval in short steps so Ctrl+C and the end of the
        // duration are seen at once.
        while (Clock::now() - frameStart < every && !stop && !timeUp()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A stop during the wait is reported as Stopped even if the last row asked for has just
        // been written.
        if (stop) return MeasureEnd::Stopped;
    }
    // Reached by the frame count and by the duration alike.
    return MeasureEnd::Done;
}

}  // namespace Varnel::Cli
