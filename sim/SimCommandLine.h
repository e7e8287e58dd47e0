#pragma once

#include <string>
#include <vector>

#include "BoardSim.h"

namespace Varnel::Sim {

// What varnel-sim's arguments ask for: serve with `options`, or end at once
// with `exitStatus`, having printed `output` (the help) or `error`.
struct SimCommandLine {
    bool serve = false;
    SimOptions options;
    int exitStatus = 0;  // 0 after --help, 2 after a bad argument
    std::string output;  // for standard output
    std::string error;   // for standard error, one line, without the program's name
};

// The help text --help prints.
const char* SimUsage();

// Reads the arguments after the program's name. Without --ports-dir the
// folder comes from XDG_CONFIG_HOME and HOME, as the app finds it (either may
// be null).
SimCommandLine ParseSimCommandLine(const std::vector<std::string>& args, const char* xdgConfigHome,
                                   const char* home);

}  // namespace Varnel::Sim
