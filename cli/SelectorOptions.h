#pragma once

// The volts-per-division and sweep options take the selectors' words as well
// as their indices; anything else is refused with the list of what is valid.
#include <CLI/CLI.hpp>

#include <string>

#include "protocol/SelectorWords.h"

namespace Varnel::Cli {

inline CLI::Validator ScaleWordOrIndex() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const auto index = ParseScaleWord(value);
            if (!index) {
                return value + " is not a volts/div: use one of " + ScaleWordList() +
                       " (or its index, 0 to 7)";
            }
            value = std::to_string(*index);
            return std::string();
        },
        "VOLTS/DIV", "volts/div");
}

inline CLI::Validator SweepWordOrIndex() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const auto index = ParseSweepWord(value);
            if (!index) {
                return value + " is not a sweep: use one of " + SweepWordList() +
                       " (or its index, 0 to 5)";
            }
            value = std::to_string(*index);
            return std::string();
        },
        "SWEEP", "sweep");
}

}  // namespace Varnel::Cli
