#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/Measurements.h"
#include "protocol/FrameAssembler.h"
#include "protocol/SampleRate.h"

namespace Varnel {

// A frame as it was on screen: the samples in counts with their header, and
// the probe factor of each channel (volts = counts * uV/count * probe / 1e6).
struct SavedFrame {
    DecodedFrame frame;
    int probeFactor1 = 1;
    int probeFactor2 = 1;
    int channels = 2;  // a file with one channel reads back with channel 2 at zero
    // The true rate of a frame read from a file, which the header's whole
    // microseconds may only approximate; unknown: the header's.
    SampleRate rate;
    // Whether each channel of another instrument's file clips, by its own
    // samples; empty for our own files, whose counts are the board's.
    std::optional<std::array<bool, 2>> clipped;
    // What another instrument's file calls its channels ("A0", "CH3"), kept
    // when it is saved again; empty: ours, "CH1" and "CH2".
    std::array<std::string, 2> names;
    // Whether the probe factors are known: another instrument's file names
    // none, and a file saved from it must not take the panel's.
    bool probesKnown = true;
    // A recorded frame's time from the recording's start, in microseconds;
    // none for a single capture or a recording made before frames had one.
    std::optional<std::int64_t> timeMicros;
};

inline FrameOrigin OriginOf(const SavedFrame& saved) {
    return {saved.rate, saved.clipped, true};
}

// The rate the frame was sampled at: its own, else its header's.
inline SampleRate RateOf(const SavedFrame& saved) {
    return saved.rate.Known() ? saved.rate : RateOf(saved.frame.header);
}

// What reading a file gave: a frame, or a sentence for the user saying why not.
struct CaptureRead {
    std::optional<SavedFrame> capture;
    std::string error;
};

}  // namespace Varnel
