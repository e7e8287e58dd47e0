#include "BoardModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "protocol/Commands.h"
#include "protocol/FrameEncoder.h"

namespace Varnel::Sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct SweepTiming {
    std::uint32_t points;
    std::uint32_t intervalUs;
    double timePerDivUs;  // what the selector promises
};

// S = (N / 10 / 50) * 50 samples per division, so S * T is the app's division.
// Point counts are powers of two, as the spectrum view expects: its frequency
// labels assume the transform covers the whole frame.
constexpr std::array<SweepTiming, kSweepCount> kSweeps = {{
    {2048, 5, 1000.0},    // X-Y: acquired like 1 mSec/div
    {512, 1, 62.5},       // S = 50: 50 uSec/div, the nearest a whole microsecond allows
    {512, 5, 250.0},      // S = 50
    {2048, 5, 1000.0},    // S = 200
    {4096, 10, 4000.0},   // S = 400
    {4096, 40, 16000.0},  // S = 400
}};

// Millivolts per division of each range code, for exact integer header fields.
constexpr std::array<std::uint32_t, 8> kMillivoltsPerDivision = {4800, 4000, 3200, 2400,
                                                                 1600, 800,  400,  200};

// Time between the end of one frame and the start of the next, seconds. Only
// free-running frames show it: an odd value makes an unsynchronised trace roll.
constexpr double kDeadTimeSeconds = 0.0123;

// Phase grid for locating a level crossing within one period.
constexpr int kPhaseSteps = 4096;

// One period of the waveform at phase p (cycles, 0 <= p < 1), peak 1.
double Shape(Waveform wave, double p) {
    switch (wave) {
        case Waveform::Off:
            return 0.0;
        case Waveform::Sine:
        case Waveform::X:
            return std::sin(2.0 * kPi * p);
        case Waveform::Cosine:
        case Waveform::Y:
            return std::cos(2.0 * kPi * p);
        case Waveform::SawRise:
            return -1.0 + 2.0 * p;
        case Waveform::SawFall:
            return 1.0 - 2.0 * p;
        case Waveform::Triangle:
            return p < 0.5 ? -1.0 + 4.0 * p : 3.0 - 4.0 * p;
        case Waveform::Square:
            return p < 0.5 ? 1.0 : -1.0;
        case Waveform::Square10:
            return p < 0.1 ? 1.0 : -1.0;
        case Waveform::Square90:
            return p < 0.9 ? 1.0 : -1.0;
        case Waveform::Dc:
            return 1.0;
    }
    return 0.0;
}

double Fraction(double x) {
    return x - std::floor(x);
}

// A decimal integer: leading blanks, an optional minus sign, at least one digit,
// nothing else. Blanks are allowed only where printf's field width puts them.
std::optional<int> ParseInt(std::string_view text, bool allowBlanks) {
    std::size_t i = 0;
    if (allowBlanks)
        while (i < text.size() && text[i] == ' ') ++i;
    text.remove_prefix(i);
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A non-negative fixed-point number as "%6.3f" writes it: leading blanks, digits,
// optionally a full stop and more digits.
std::optional<double> ParseFixed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty() || text.size() > 16) return std::nullopt;
    bool digitSeen = false, pointSeen = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digitSeen = true;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digitSeen) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Waveform> ParseWaveform(std::string_view text) {
    const std::optional<int> index = ParseWaveformName(text);
    if (!index) return std::nullopt;
    return static_cast<Waveform>(*index);
}

const char* WaveformName(Waveform w) {
    return WaveformWord(static_cast<int>(w));
}

std::optional<InputSignal> ParseInputSignal(std::string_view text) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t comma = text.find(',');
        fields.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (fields.size() < 3 || fields.size() > 4) return std::nullopt;
    const auto wave = ParseWaveform(fields[0]);
    auto number = [](std::string_view t) -> std::optional<double> {
        double v = 0.0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
            return std::nullopt;
        return v;
    };
    const auto freq = number(fields[1]);
    const auto ampl = number(fields[2]);
    const auto offset = fields.size() == 4 ? number(fields[3]) : std::optional<double>(0.0);
    if (!wave || !freq || !ampl || !offset) return std::nullopt;
    if (*freq <= 0.0 || *freq > 1e6 || *ampl < 0.0 || *ampl > 100.0 || std::fabs(*offset) > 100.0)
        return std::nullopt;
    return InputSignal{*wave, *freq, *ampl, *offset};
}

BoardModel::BoardModel(std::uint32_t seed) : m_noiseState(seed * 0x9E3779B97F4A7C15ull + 1) {}

bool BoardModel::Apply(std::string_view command) {
    std::string_view body = command;
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    if (ApplyValid(body)) return true;
    m_malformed.emplace_back(command);
    return false;
}

bool BoardModel::ApplyValid(std::string_view body) {
    if (body.size() < 3 || body[0] != '%') return false;
    const char letter = body[1];
    const std::string_view rest = body.substr(2);
    switch (letter) {
        case 'X':
        case 'Y': {
            const auto n = ParseInt(rest, false);
            if (!n || *n < 0 || *n > 7) return false;
            m_range[letter == 'X' ? 0 : 1] = *n;
            return true;
        }
        case 'H': {
            const auto n = ParseInt(rest, false);
            if (!n || *n < 0 || *n >= kSweepCount) return false;
            m_sweep = *n;
            return true;
        }
        case 'S': {
            // source, polarity, two fields of five characters
            if (rest.size() != 12) return false;
            if ((rest[0] != '0' && rest[0] != '1') || (rest[1] != '0' && rest[1] != '1'))
                return false;
            const auto pos = ParseInt(rest.substr(2, 5), true);
            const auto level = ParseInt(rest.substr(7, 5), true);
            if (!pos || *pos < 0 || *pos > 2000) return false;
            if (!level || *level < -2000 || *level > 2000) return false;
            m_sync = SyncSetting{rest[0] - '0', rest[1] - '0', *pos, *level};
            return true;
        }
        case 'G': {
            // generator, waveform, frequency "," amplitude
            if (rest.size() < 5) return false;
            if (rest[0] != '0' && rest[0] != '1') return false;
            if (rest[1] < '0' || rest[1] >= '0' + kWaveformCount) return false;
            const std::string_view numbers = rest.substr(2);
            const std::size_t comma = numbers.find(',');
            if (comma == std::string_view::npos) return false;
            const auto freq = ParseFixed(numbers.substr(0, comma));
            const auto ampl = ParseFixed(numbers.substr(comma + 1));
            if (!freq || *freq < 1.0 || *freq > 40000.0) return false;
            if (!ampl || *ampl > 1.5) return false;
            m_generator[rest[0] - '0'] =
                GeneratorSetting{static_cast<Waveform>(rest[1] - '0'), *freq, *ampl};
            UpdateCircuitOutput();
            return true;
        }
        default:
            return false;
    }
}

void BoardModel::SetGenerator(int generator, const GeneratorSetting& setting) {
    m_generator[generator] = setting;
    UpdateCircuitOutput();
}

void BoardModel::SetCircuit(const Circuit& circuit) {
    m_circuit = circuit;
    UpdateCircuitOutput();
}

void BoardModel::UpdateCircuitOutput() {
    m_circuitHarmonics.clear();
    m_circuitDc = 0.0;
    if (!m_circuit.Active()) return;
    // One period of the shape, resolved into harmonics by a plain DFT; each
    // goes through the circuit at its own frequency. Harmonics up to 200 kHz
    // are kept: past what the fastest sweep samples, and the sine's
    // single one is found exactly.
    const GeneratorSetting& g = m_generator[0];
    constexpr int kSteps = 1024;
    constexpr int kMaxHarmonic = 200;
    std::vector<double> period(kSteps);
    double mean = 0.0;
    for (int m = 0; m < kSteps; ++m) {
        period[m] = Shape(g.wave, double(m) / kSteps);
        mean += period[m] / kSteps;
    }
    m_circuitDc = mean * m_circuit.Response(0.0).real();
    for (int k = 1; k <= kMaxHarmonic && k * g.frequencyHz <= 200000.0; ++k) {
        std::complex<double> a = 0.0;
        for (int m = 0; m < kSteps; ++m)
            a += period[m] * std::polar(2.0 / kSteps, -2.0 * kPi * k * m / kSteps);
        if (std::abs(a) < 1e-9) continue;
        m_circuitHarmonics.push_back({k, a * m_circuit.Response(k * g.frequencyHz)});
    }
}

void BoardModel::SetForcedPoints(int points) {
    m_forcedPoints = points;
}

std::uint32_t BoardModel::Points() const {
    return m_forcedPoints > 0 ? static_cast<std::uint32_t>(m_forcedPoints)
                              : kSweeps[m_sweep].points;
}

std::uint32_t BoardModel::SampleIntervalUs() const {
    if (m_forcedPoints <= 0) return kSweeps[m_sweep].intervalUs;
    const std::uint32_t n = Points();
    std::uint32_t perDiv = (n / 10 / 50) * 50;
    if (perDiv == 0) perDiv = std::max<std::uint32_t>(1, n / 10);
    const long t = std::lround(kSweeps[m_sweep].timePerDivUs / perDiv);
    return static_cast<std::uint32_t>(std::max(1L, t));
}

std::uint32_t BoardModel::UvPerCount(int channel) const {
    // 4096 counts span ten divisions.
    return static_cast<std::uint32_t>(std::uint64_t(kMillivoltsPerDivision[m_range[channel]]) * 10 *
                                      1000 / 4096);
}

double BoardModel::CountsPerVolt(int channel) const {
    return 4096.0 / (10.0 * kVoltsPerDivision[m_range[channel]]);
}

void BoardModel::SetInput(int channel, std::optional<InputSignal> input) {
    m_input[channel] = input;
}

double RecordedInput::VoltsAt(int channel, double t) const {
    const std::vector<float>& v = volts[channel];
    if (v.empty() || !(secondsPerSample > 0.0)) return 0.0;
    const double n = static_cast<double>(v.size());
    double at = std::fmod(t / secondsPerSample, n);
    if (at < 0.0) at += n;
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(at));
    const double frac = at - static_cast<double>(i);
    const double next = v[i + 1 < v.size() ? i + 1 : 0];
    return v[i] + frac * (next - v[i]);
}

double BoardModel::SignalVolts(int channel, double timeSeconds) const {
    if (Recorded(channel)) return m_recorded->VoltsAt(channel, timeSeconds);
    if (const auto& in = m_input[channel])
        return in->offsetV +
               in->amplitudeV * Shape(in->wave, Fraction(in->frequencyHz * timeSeconds));
    // An outside signal comes before the circuit: it is what the input sees.
    if (channel == 1 && m_circuit.Active()) {
        const GeneratorSetting& in = m_generator[0];
        // The phase of the fundamental in cycles, kept small for precision.
        const double cycles = Fraction(in.frequencyHz * timeSeconds);
        double sum = m_circuitDc;
        for (const Harmonic& h : m_circuitHarmonics)
            sum += (h.c * std::polar(1.0, 2.0 * kPi * Fraction(h.k * cycles))).real();
        return in.amplitudeV * sum;
    }
    const GeneratorSetting& g = m_generator[channel];
    return g.amplitudeV * Shape(g.wave, Fraction(g.frequencyHz * timeSeconds));
}

std::optional<double> BoardModel::SyncPhase() const {
    const int source = m_sync.source;
    const GeneratorSetting& gen = m_generator[source];
    const InputSignal g =
        m_input[source].value_or(InputSignal{gen.wave, gen.frequencyHz, gen.amplitudeV, 0.0});
    const double peakCounts = g.amplitudeV * CountsPerVolt(source);
    if (g.wave == Waveform::Off || g.wave == Waveform::Dc || peakCounts <= 0.0) return std::nullopt;
    // in units of the shape's peak
    const double level = (m_sync.level - g.offsetV * CountsPerVolt(source)) / peakCounts;
    const bool rising = m_sync.polarity == 0;
    double a = Shape(g.wave, 0.0);
    for (int i = 0; i < kPhaseSteps; ++i) {
        const double b = Shape(g.wave, Fraction(double(i + 1) / kPhaseSteps));
        const bool crosses = rising ? (a < level && b >= level) : (a > level && b <= level);
        if (crosses) {
            // Narrow the step down to the crossing itself, so that edges of the
            // square waves land exactly where a continuous shape would.
            double before = double(i) / kPhaseSteps, after = double(i + 1) / kPhaseSteps;
            for (int j = 0; j < 48; ++j) {
                const double mid = 0.5 * (before + after);
                const double v = Shape(g.wave, Fraction(mid));
                const bool passed = rising ? v >= level : v <= level;
                (passed ? after : before) = mid;
            }
            return after;
        }
        a = b;
    }
    return std::nullopt;
}

int BoardModel::Noise() {
    // xorshift64*: fixed across platforms, unlike the standard distributions.
    m_noiseState ^= m_noiseState >> 12;
    m_noiseState ^= m_noiseState << 25;
    m_noiseState ^= m_noiseState >> 27;
    const std::uint64_t r = m_noiseState * 0x2545F4914F6CDD1Dull;
    if (m_noiseCounts == 0) return 0;
    const auto span = static_cast<std::uint64_t>(2 * m_noiseCounts + 1);
    return static_cast<int>((r >> 32) % span) - m_noiseCounts;
}

void BoardModel::BuildFrame(std::vector<std::uint8_t>& out) {
    const std::uint32_t n = Points();
    const std::uint32_t intervalUs = SampleIntervalUs();
    const double dt = intervalUs * 1e-6;
    const std::uint32_t syncIndex =
        static_cast<std::uint32_t>(std::uint64_t(m_sync.position) * n / 2048);

    double start = m_clockSeconds;
    // A capture on the sync source is shown from its start each time.
    const bool fromCapture = Recorded(m_sync.source);
    const std::optional<double> phase = fromCapture ? std::nullopt : SyncPhase();
    if (fromCapture) start = 0.0;
    if (phase) {
        // The first start at or after the free-running one that puts the source's
        // crossing half a sample before sample syncIndex: that sample is the first
        // one past the level.
        const double f = m_input[m_sync.source] ? m_input[m_sync.source]->frequencyHz
                                                : m_generator[m_sync.source].frequencyHz;
        const double earliest = m_clockSeconds + (syncIndex - 0.5) * dt;
        const double cycles = std::ceil(f * earliest - *phase);
        start = (cycles + *phase) / f + (0.5 - syncIndex) * dt;
    }
    m_clockSeconds = start + n * dt + kDeadTimeSeconds;
    ++m_sequence;

    FrameHeader header = MakeFrameHeader(n, intervalUs);
    header.SetUvPerCnt1(UvPerCount(0));
    header.SetUvPerCnt2(UvPerCount(1));
    header.SetRange1(static_cast<std::uint32_t>(m_range[0]));
    header.SetRange2(static_cast<std::uint32_t>(m_range[1]));
    header.SetU32(kSequenceOffset, m_sequence);
    header.SetU32(kSweepOffset, static_cast<std::uint32_t>(m_sweep));
    header.SetU32(kLockedOffset, phase ? 1 : 0);
    header.SetSyncPos(phase ? static_cast<std::int32_t>(syncIndex) : -1);

    const std::array<double, 2> countsPerVolt = {CountsPerVolt(0), CountsPerVolt(1)};
    m_samples[0].resize(n);
    m_samples[1].resize(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const double t = start + k * dt;
        for (int ch = 0; ch < 2; ++ch) {
            const long ideal = std::lround(SignalVolts(ch, t) * countsPerVolt[ch]);
            const long count = std::clamp<long>(ideal + Noise(), kCountMin, kCountMax);
            m_samples[ch][k] = static_cast<std::int16_t>(count);
        }
    }
    AppendFrameBytes(out, header, m_samples[0].data(), m_samples[1].data(), n);
}

}  // namespace Varnel::Sim
