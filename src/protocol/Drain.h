#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace Varnel {

// The board needs this long to take a generator's new setting; nothing may be
// written to it meanwhile, and what it sends meanwhile is of no use.
constexpr std::chrono::milliseconds kGeneratorPause{1000};

// When a drain of the serial line stops. The line normally falls quiet soon
// after a command, but a board that keeps sending must not hold the drain for
// ever: the byte and time caps bound it whatever arrives.
struct DrainLimits {
    int quietReads = 10;                       // consecutive reads without data (DrainInput)
    std::size_t maxBytes = 64 * 1024;          // never discard more than this
    std::chrono::milliseconds maxTime{2000};   // nor read for longer than this
    std::chrono::milliseconds quietTime{100};  // as long without data (a drain in steps)
};

// Reads and discards, at most 128 bytes per read, until `limits.quietReads`
// reads in a row bring nothing (0 or -1), or `limits.maxBytes` have been
// discarded, or `limits.maxTime` has passed. A read that brings data restarts
// the quiet count. `read(buffer, capacity)` returns the count read, 0 or -1;
// `now()` returns a time point of a steady clock. Returns the bytes discarded.
// Blocks its caller for as long as the reads wait: for a program with no
// window to keep alive (the command-line tool).
template <typename ReadFn, typename NowFn>
std::size_t DrainInput(ReadFn&& read, NowFn&& now, const DrainLimits& limits = {}) {
    constexpr std::size_t kChunk = 128;
    std::uint8_t chunk[kChunk];
    const auto deadline = now() + limits.maxTime;
    std::size_t total = 0;
    int quiet = 0;
    while (quiet < limits.quietReads && total < limits.maxBytes && now() < deadline) {
        const std::size_t room = limits.maxBytes - total;
        const int got = read(chunk, static_cast<int>(room < kChunk ? room : kChunk));
        if (got > 0) {
            total += static_cast<std::size_t>(got);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return total;
}

}  // namespace Varnel
