#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "capture/SampleCsv.h"
#include "capture/SavedFrame.h"

namespace Varnel {

// sigrok's session format (version 2): a zip that PulseView and sigrok-cli
// open, with the samples in volts as little-endian 32-bit floats. Beside
// sigrok's entries we write one of our own, "varnel-frame" (the header and the
// probes), which sigrok ignores and which gives our own files back exactly.

// The file's bytes; nullopt only when the zip library fails.
// With `math`, M as it was on screen is a third channel named by it (not
// read back: it is computed again from the two).
std::optional<std::string> EncodeSigrok(const SavedFrame& capture,
                                        const MathColumn* math = nullptr);

// A session with one or two analog channels (ours or another program's), from
// the file's bytes. Samples in volts become counts: exactly those we wrote for
// our own files, otherwise a scale that fits the largest value into the
// plot's height.
CaptureRead DecodeSigrok(std::string_view bytes);

}  // namespace Varnel
