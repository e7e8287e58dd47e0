// A generator frequency field as the user may type it, parsed and formatted
// into the generator command; and the other commands from arbitrary control
// values. Every command must be one line of the board's form, and the
// frequency on the wire must be the typed one, clamped and rounded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Commands.h"

namespace {

using namespace Varnel;

void Check(bool ok) {
    if (!ok) std::abort();
}

// "%" and the letter, `rawChars` bytes that the board reads as '0' + n (any
// byte for an n outside the controls' range), then printable characters only
// and one carriage return.
void CheckCommand(const std::string& command, char letter, std::size_t rawChars = 0) {
    Check(command.size() >= 3 + rawChars && command[0] == '%' && command[1] == letter);
    Check(command.back() == '\r');
    for (std::size_t i = 2 + rawChars; i + 1 < command.size(); ++i) {
        Check(command[i] >= 0x20 && command[i] < 0x7F);
    }
}

int TakeInt(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    const std::size_t n = size < 4 ? size : 4;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t(data[i]) << (8 * i);
    data += n;
    size -= n;
    return static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int a = TakeInt(data, size);
    const int b = TakeInt(data, size);
    const int c = TakeInt(data, size);
    const int d = TakeInt(data, size);
    CheckCommand(FormatScaleCommand(a & 1, b), (a & 1) ? 'Y' : 'X');
    CheckCommand(FormatSweepCommand(b), 'H');
    CheckCommand(FormatSyncCommand(a, b, c, d, (a & 2) != 0), 'S', 2);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> hz = ParseFrequency(text);
    if (!hz) return 0;
    Check(std::isfinite(*hz));
    // The amplitude slider runs 0..150; the command divides it by 100.
    const int amplitude = (c & 0xFF) % 151;
    const std::string command = FormatSigGenCommand(a & 1, b & 0x0F, *hz, amplitude);
    CheckCommand(command, 'G', 2);
    // "%G", generator, waveform, then "frequency,amplitude".
    const std::size_t comma = command.find(',');
    Check(comma != std::string::npos);
    const std::optional<double> sent = ParseFrequency(command.substr(4, comma - 4));
    Check(sent.has_value());
    Check(std::fabs(*sent - ClampFrequency(*hz)) <= 0.0005 + 1e-9);
    const std::optional<double> volts =
        ParseFrequency(command.substr(comma + 1, command.size() - comma - 2));
    Check(volts.has_value() && std::fabs(*volts - amplitude / 100.0) < 1e-9);
    return 0;
}
