/*
 * Builds the command strings that bring a newly opened board in line with the panel, leaving the
 * sending to the caller, and separately runs the blocking pause and drain after a generator
 * command.
 */
#include "protocol/BoardSetup.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "protocol/Commands.h"
#include "protocol/Drain.h"
#include "serial/SerialPort.h"

namespace Varnel {

std::vector<std::string> InitializationCommands(const BoardSetup& setup) {
    std::vector<std::string> commands;
    if (setup.scale1 >= 0) commands.push_back(FormatScaleCommand(0, setup.scale1));
    if (setup.scale2 >= 0) commands.push_back(FormatScaleCommand(1, setup.scale2));
    if (setup.sweep >= 0) commands.push_back(FormatSweepCommand(setup.sweep));
    commands.push_back(FormatSyncCommand(setup.syncSource, setup.syncPolarity, setup.syncPosition,
                                         setup.syncLevel, setup.xyMode));
    return commands;
}

std::size_t SettleAfterGeneratorCommand(SerialPort& port) {
    std::this_thread::sleep_for(kGeneratorPause);
    const std::size_t drained =
        DrainInput([&port](std::uint8_t* buffer, int count) { return port.Read(buffer, count); },
                   [] { return std::chrono::steady_clock::now(); });
    // The drain can end on its byte or time limit with input still queued, so the driver's buffer
    // is emptied as well.
    port.PurgeInput();
    return drained;
}

}  // namespace Varnel
