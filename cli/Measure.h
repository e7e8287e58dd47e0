#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "Capture.h"

namespace CLI {
class App;
}

namespace Varnel::Cli {

// `varnel-cli measure`: one CSV row of automatic measurements per frame, for
// logging a slowly changing signal over minutes or hours.
struct MeasureOptions {
    std::string port;
    long frames = 0;             // 0: no limit
    double durationSeconds = 0;  // 0: no limit
    double everySeconds = 0;     // least time from one measured frame to the next
    std::string out = "-";
    int scale1 = 0;
    int scale2 = 0;
    std::optional<int> sweep;  // empty: the board's own
    double timeoutSeconds = 5;
    bool autoset = false;  // run Autoset first
    std::string math;  // an expression for M (ParseMathExpression); empty: none
};

// Adds the subcommand and its options to `app`.
CLI::App* AddMeasureCommand(CLI::App& app, MeasureOptions& options);

enum class MeasureEnd { Done, Stopped, NoAnswer, NotABoard, PortError, OutputFailed };

// Measures frames from an open, initialised board until the frame count or
// the duration is reached or `stop` is set, handing the column line and then
// each row to `write` (false: the output failed). Progress goes to standard
// error about once a second. `rows` counts the rows written.
MeasureEnd MeasureFrames(SerialLink& port, const MeasureOptions& options,
                         const std::atomic<bool>& stop,
                         const std::function<bool(const std::string&)>& write, long& rows);

}  // namespace Varnel::Cli
