/*
 * Builds binary fields a byte at a time with shifts, so the order in the file does not depend on
 * the machine. Floats travel as their bit pattern through the same path. Decimals are parsed with
 * integers alone, so no rounding enters.
 */
#include "capture/CaptureDetail.h"

#include <cstring>
#include <limits>

#include "protocol/FrameEncoder.h"
#include "text/Translate.h"

namespace Varnel::CaptureDetail {

FrameHeader MakeHeader(std::uint32_t points, std::uint32_t intervalUs, std::uint32_t uv1,
                       std::uint32_t uv2) {
    FrameHeader h = MakeFrameHeader(points, intervalUs);
    h.SetUvPerCnt1(uv1);
    h.SetUvPerCnt2(uv2);
    h.SetSyncPos(-1);  // no sync point known
    return h;
}

// Only the low 16 bits are written; higher ones are dropped.
void AppendU16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void AppendU32(std::string& out, std::uint32_t v) {
    AppendU16(out, v & 0xffff);
    AppendU16(out, v >> 16);
}

void AppendF32(std::string& out, float value) {
    static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "IEEE floats");
    std::uint32_t bits;
    // Copying the bytes is the defined way to see a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &value, 4);
    AppendU32(out, bits);
}

float ReadF32(const char* p) {
    const std::uint32_t bits = FrameHeader::ReadU32(reinterpret_cast<const std::uint8_t*>(p));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Twelve whole digits and six places stay below 10^18, which fits a long long.
bool ParseMicro(std::string_view text, long long& micro) {
    return ParseDecimal(text, 6, 12, micro);
}

// Reads the digits on each side of the point as separate integers. The sign is taken off first,
// because "-0.5" has a whole part of 0 that could not carry it. "5." is accepted and ".5" is not;
// on failure the result is left untouched.
bool ParseDecimal(std::string_view text, int places, int wholeDigits, long long& micro) {
    long long unit = 1;
    for (int i = 0; i < places; ++i) unit *= 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    long long w = 0;
    if (whole.empty() || whole.size() > std::size_t(wholeDigits) || whole.front() == '+' ||
        whole.front() == '-' || !ParseInt(whole, w))
        return false;
    if (fraction.size() > std::size_t(places)) return false;
    long long f = 0;
    if (!fraction.empty() && (!ParseInt(fraction, f) || fraction.front() == '+')) return false;
    // Pads the fraction to full length: with six places, "12.3456" gives f = 345600 and a result
    // of 12345600.
    for (std::size_t i = fraction.size(); i < std::size_t(places); ++i) f *= 10;
    micro = w * unit + f;
    if (negative) micro = -micro;
    return true;
}

CaptureRead Refuse(std::string why) {
    CaptureRead r;
    r.error = std::move(why);
    return r;
}

std::string TooManyPoints(std::uint64_t n) {
    return Fill(Tr("It holds %s points per channel; at most %s can be shown."),
                {std::to_string(n), std::to_string(FrameHeader::kMaxPoints)});
}

std::string TooFewPoints(std::size_t n) {
    return Fill(Tr("It holds %s points per channel; a frame has at least %s."),
                {std::to_string(n), std::to_string(FrameHeader::kMinPoints)});
}

}  // namespace Varnel::CaptureDetail
