#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Circuit.h"

namespace Varnel::Sim {

// The generator waveforms, in the order of their command characters '0'..';'.
enum class Waveform {
    Off = 0,
    Sine,
    Cosine,
    SawRise,
    SawFall,
    Triangle,
    Square,
    Square10,  // high for the first 10 % of each period
    Square90,  // high for the first 90 % of each period
    Dc,        // a constant +amplitude
    X,         // sine, the horizontal half of an X-Y circle
    Y,         // cosine, the vertical half
};
inline constexpr int kWaveformCount = 12;

// "sine", "sq10", "3", ... -> waveform. Names are the lower-case words of the
// generator selector without blanks or '%' ("off", "sine", "cosine", "sawrise",
// "sawfall", "triangle", "square", "sq10", "sq90", "dc", "x", "y").
std::optional<Waveform> ParseWaveform(std::string_view text);
const char* WaveformName(Waveform w);

struct GeneratorSetting {
    Waveform wave = Waveform::Off;
    double frequencyHz = 1000.0;
    double amplitudeV = 0.5;  // peak
};

// A signal from outside on an input, in place of its generator's loopback:
// a waveform of the generator's shapes with any frequency, amplitude (peak,
// volts) and DC offset, which the board's commands cannot change.
struct InputSignal {
    Waveform wave = Waveform::Sine;
    double frequencyHz = 1000.0;
    double amplitudeV = 1.0;
    double offsetV = 0.0;
};
// "WAVE,FREQ,AMPL[,OFFSET]" as typed on the command line: "sine,1000,0.5",
// "square,50,2,1.5". Empty when a field is missing, not a number, or out of
// range (frequency above 0 and at most 1 MHz, amplitude 0 to 100 V, offset
// within 100 V).
std::optional<InputSignal> ParseInputSignal(std::string_view text);

// Another instrument's capture played into the inputs, in volts at the
// board's input, one value every `secondsPerSample` and repeating: the board
// digitises it at its own range and sweep as it would any outside signal, so
// its frames say what a kit would have shown of it. An empty channel keeps
// its own signal.
struct RecordedInput {
    std::array<std::vector<float>, 2> volts;
    double secondsPerSample = 0.0;
    // Volts at `t` seconds from the capture's start (linear between
    // samples, the capture over again past its end); 0 for an empty channel.
    double VoltsAt(int channel, double t) const;
};

struct SyncSetting {
    int source = 0;     // 0: channel 1, 1: channel 2
    int polarity = 0;   // 0: rising, 1: falling
    int position = 25;  // 0..2000; the crossing sits at sample position * Points / 2048
    int level = 50;     // -2000..2000 counts
};

// Volts per division of range codes 0..7.
inline constexpr std::array<double, 8> kVoltsPerDivision = {4.8, 4.0, 3.2, 2.4, 1.6, 0.8, 0.4, 0.2};

// Sweep codes 0..5: 0 X-Y (timed like 1 mSec/div), 1 62.5 uSec/div, 2 0.25 mSec/div,
// 3 1 mSec/div, 4 4 mSec/div, 5 16 mSec/div.
inline constexpr int kSweepCount = 6;
inline constexpr int kPowerUpSweep = 3;

// Sample codes clip to what a 12-bit converter delivers.
inline constexpr int kCountMin = -2048;
inline constexpr int kCountMax = 2047;
// Peak of the uniform noise added to every sample, in counts.
inline constexpr int kNoiseCounts = 3;

// Header bytes that the app carries but does not interpret. This board uses
// three of them; the others stay zero.
inline constexpr std::size_t kSequenceOffset = 28;  // u32, frames built so far, from 1
inline constexpr std::size_t kSweepOffset = 32;     // u32, the sweep code
inline constexpr std::size_t kLockedOffset = 36;    // u32, 1 when the sync found its crossing

// The board's acquisition state and signal generators. Pure and deterministic:
// the same seed and the same calls give the same frames, byte for byte.
//
// Timing: each sweep code has a point count N and a sample interval T (whole
// microseconds) such that the app's time division S * T, S = (N / 10 / 50) * 50,
// lands on or near the selected sweep. A forced point count replaces N; T then
// follows from S (or from N / 10 when S would be 0).
//
// Sync: the source channel's signal is shifted in time so that it crosses the
// level (counts, noise aside) with the selected polarity at sample
// position * N / 2048, the place where the app draws its position marker.
// SyncPos in the header carries that sample index, or -1 when the signal never
// crosses the level and the frame is free-running.
class BoardModel {
public:
    explicit BoardModel(std::uint32_t seed = 1);

    // One command, "%" letter parameters, with or without its CR. Returns false
    // (and records the command) when it is not one this board understands or a
    // value is out of range; the state is then unchanged. "%z" is not a state
    // command: the frame request is answered by BuildFrame.
    bool Apply(std::string_view command);

    // Appends one complete frame to `out`: the 128-byte header and Points pairs
    // of little-endian int16 samples, channel 1 first. Advances the board's
    // clock and the noise, so consecutive frames differ.
    void BuildFrame(std::vector<std::uint8_t>& out);

    void SetGenerator(int generator, const GeneratorSetting& setting);
    // An outside signal on input 0 or 1; empty puts the generator back.
    void SetInput(int channel, std::optional<InputSignal> input);
    // A capture on the inputs (before any other signal); null takes it away.
    // While it drives the sync source each frame starts at the capture's
    // start, as a trigger at its first sample would, and says it found no
    // crossing of its own.
    void SetRecordedInput(std::shared_ptr<const RecordedInput> input) {
        m_recorded = std::move(input);
    }
    // Peak of the uniform noise on every sample, in counts (0: none).
    void SetNoise(int counts) { m_noiseCounts = std::max(0, counts); }
    // With a circuit, channel 2 shows generator 1 through it (at the true
    // gain and phase of each harmonic) instead of generator 2.
    void SetCircuit(const Circuit& circuit);
    const Circuit& GetCircuit() const { return m_circuit; }
    // 0: the sweep's own point count; otherwise 128..32768.
    void SetForcedPoints(int points);

    int Range(int channel) const { return m_range[channel]; }
    int Sweep() const { return m_sweep; }
    const SyncSetting& Sync() const { return m_sync; }
    const GeneratorSetting& Generator(int generator) const { return m_generator[generator]; }
    std::uint32_t Points() const;
    std::uint32_t SampleIntervalUs() const;
    std::uint32_t UvPerCount(int channel) const;
    // Counts that a signal of `volts` gives on `channel` at its current range, unclipped.
    double CountsPerVolt(int channel) const;
    std::uint32_t FramesBuilt() const { return m_sequence; }
    const std::vector<std::string>& Malformed() const { return m_malformed; }

private:
    bool ApplyValid(std::string_view body);
    double SignalVolts(int channel, double timeSeconds) const;
    std::optional<double> SyncPhase() const;  // cycles, of the source generator
    int Noise();
    void UpdateCircuitOutput();

    std::array<int, 2> m_range{3, 3};
    int m_sweep = kPowerUpSweep;
    int m_forcedPoints = 0;
    SyncSetting m_sync;
    std::array<GeneratorSetting, 2> m_generator;
    std::array<std::optional<InputSignal>, 2> m_input;
    std::shared_ptr<const RecordedInput> m_recorded;
    bool Recorded(int channel) const { return m_recorded && !m_recorded->volts[channel].empty(); }
    int m_noiseCounts = kNoiseCounts;
    Circuit m_circuit;
    // Generator 1's harmonics as they leave the circuit, in units of its
    // amplitude: the output is dc + Re(sum c_k exp(j 2 pi k f t)).
    struct Harmonic {
        int k;
        std::complex<double> c;
    };
    std::vector<Harmonic> m_circuitHarmonics;
    double m_circuitDc = 0.0;
    std::vector<std::string> m_malformed;
    double m_clockSeconds = 0.0;  // board time at the start of the next free-running frame
    std::uint32_t m_sequence = 0;
    std::uint64_t m_noiseState;
    std::array<std::vector<std::int16_t>, 2> m_samples;  // reused from frame to frame
};

}  // namespace Varnel::Sim
