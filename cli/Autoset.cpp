/*
 * Runs an Autoset search against a board, feeding it one frame per step and sending the panel it
 * asks for, until a step is no longer a Measure one. onBoard holds the panel last sent, so after
 * the full initialisation only differences go out. A result other than a frame ends the run at
 * once as Failed, with the start panel sent back and the cause in end.
 */
#include "Autoset.h"

#include "protocol/BoardSetup.h"

namespace Varnel::Cli {

AutosetRun RunAutoset(FrameSource& source, const PanelState& start, const std::atomic<bool>& stop) {
    Autoset autoset(start);
    AutosetRun run;
    AutosetStep step = autoset.Begin();
    PanelState onBoard = step.panel;
    for (const std::string& command : InitializationCommands(BoardSetupOf(onBoard)))
        source.Send(command);
    DecodedFrame frame;
    while (step.kind == AutosetStep::Kind::Measure) {
        source.Restart();
        const FrameSource::Result result = source.Next(frame, stop);
        if (result != FrameSource::Result::Frame) {
            for (const std::string& command : PanelChangeCommands(onBoard, start))
                source.Send(command);
            run.step = {AutosetStep::Kind::Failed, start, {}};
            run.frames = autoset.FramesUsed();
            switch (result) {
                case FrameSource::Result::Stopped:
                    run.end = AutosetRun::End::Stopped;
                    break;
                case FrameSource::Result::NoAnswer:
                    run.end = AutosetRun::End::NoAnswer;
                    break;
                case FrameSource::Result::NotABoard:
                    run.end = AutosetRun::End::NotABoard;
                    break;
                default:
                    run.end = AutosetRun::End::PortError;
                    break;
            }
            return run;
        }
        step = autoset.Feed(frame);
        for (const std::string& command : PanelChangeCommands(onBoard, step.panel))
            source.Send(command);
        // Set only after the difference is sent; set before, the panel would be compared with
        // itself.
        onBoard = step.panel;
    }
    // The final step's panel is on the board already.
    run.end =
        step.kind == AutosetStep::Kind::Done ? AutosetRun::End::Done : AutosetRun::End::Failed;
    run.step = step;
    run.frames = autoset.FramesUsed();
    return run;
}

}  // namespace Varnel::Cli
