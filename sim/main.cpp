// varnel-sim: a simulated Varnel board on a pseudo-terminal, for demos and for
// the end-to-end tests. It links <ports folder>/COMn to the pty, prints
// "ready COMn <pty path>" once the app can open the port, and answers until
// SIGINT or SIGTERM.

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "BoardSim.h"
#include "SimCommandLine.h"

namespace {

// Shared between OnSignal and Serve, which tests it again after each wait of its loop. The handler
// may run in the middle of any instruction, so the atomic has to work without a lock that the
// interrupted code might hold.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int) {
    g_stop = true;
}

// Returns the exit status so that callers can write "return Fail(...)". Messages go to stderr,
// which leaves stdout to the ready line and the help text.
int Fail(const std::string& message) {
    std::cerr << "varnel-sim: " << message << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const Varnel::Sim::SimCommandLine command =
        Varnel::Sim::ParseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                         std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!command.serve) {
        std::cout << command.output;
        if (!command.error.empty()) Fail(command.error);
        return command.exitStatus;
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Varnel::Sim::BoardSim sim(command.options);
    std::string error;
    if (!sim.Open(error)) return Fail(error);
    std::printf("ready %s %s\n", sim.PortName().c_str(), sim.PtyPath().c_str());
    std::fflush(stdout);

    sim.Serve(g_stop);
    return 0;
}
