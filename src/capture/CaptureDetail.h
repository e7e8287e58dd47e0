#pragma once

// Helpers the capture formats share: little-endian fields, exact decimals,
// and the sentences a refused file is explained with. Not for use outside
// src/capture/.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture/SavedFrame.h"
#include "protocol/FrameHeader.h"
#include "protocol/NumberText.h"  // Trim, for the readers

namespace Varnel::CaptureDetail {

// The plot's half height in counts; WAV's 1.0.
inline constexpr double kFullScaleCounts = 2048.0;

// A header for a frame read from a file: no sync point is known.
FrameHeader MakeHeader(std::uint32_t points, std::uint32_t intervalUs, std::uint32_t uv1,
                       std::uint32_t uv2);

void AppendU16(std::string& out, std::uint32_t v);
void AppendU32(std::string& out, std::uint32_t v);
void AppendF32(std::string& out, float value);
float ReadF32(const char* p);

// The whole text is the number, nothing around it.
template <typename T>
bool ParseInt(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "-12.345600" -> -12345600: a decimal with at most six places, exactly.
bool ParseMicro(std::string_view text, long long& micro);
// The same with at most `places` places (up to 12) and at most `wholeDigits`
// digits before the point, so that the result fits: in units of 10^-places.
bool ParseDecimal(std::string_view text, int places, int wholeDigits, long long& value);

CaptureRead Refuse(std::string why);
std::string TooManyPoints(std::uint64_t n);
std::string TooFewPoints(std::size_t n);

}  // namespace Varnel::CaptureDetail
