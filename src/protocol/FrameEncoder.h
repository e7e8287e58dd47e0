#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/FrameHeader.h"

namespace Varnel {

// The writing side of FrameAssembler: frames as the board sends them, for
// the simulated board, the tests and the benchmarks. One place knows the
// byte order of the samples, so a change to the format is made once.

// A header with the magic value, `points` samples per channel and
// `sampleInterval` microseconds per sample; every other byte zero.
FrameHeader MakeFrameHeader(std::uint32_t points, std::uint32_t sampleInterval = 4);

// Appends the header as it is (its point count may disagree with the samples,
// on purpose), then `points` pairs of little-endian 16-bit samples, channel 1
// first.
void AppendFrameBytes(std::vector<std::uint8_t>& out, const FrameHeader& header,
                      const std::int16_t* channel1, const std::int16_t* channel2,
                      std::size_t points);

// The same into a new buffer, for as many points as both channels have.
std::vector<std::uint8_t> EncodeFrame(const FrameHeader& header,
                                      const std::vector<std::int16_t>& channel1,
                                      const std::vector<std::int16_t>& channel2);

}  // namespace Varnel
