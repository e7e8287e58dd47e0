#pragma once

#include "protocol/AcquisitionCycle.h"
#include "response/SweepRunner.h"

namespace Varnel {

// A sweep riding on an acquisition cycle: its commands go out through the
// cycle, the one writer to the board, which keeps the generator's pause and
// drain and answers with a fresh frame.
class CycleCommands final : public SweepCommands {
public:
    explicit CycleCommands(AcquisitionCycle& cycle) : m_cycle(cycle) {}
    void Send(const std::string& command) override { m_cycle.Send(command); }
    void SendGenerator(const std::string& command) override { m_cycle.SendGenerator(command); }
    // While a generator command settles the cycle refuses; the settle ends
    // with a fresh request of its own.
    void RequestFrame() override { m_cycle.Request(); }

private:
    AcquisitionCycle& m_cycle;
};

}  // namespace Varnel
