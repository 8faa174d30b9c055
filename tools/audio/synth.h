// Small synthesis kit for the sound effects and the music: oscillators,
// envelopes, filters and a seeded noise source, all deterministic so that
// a rebuild writes the same bytes.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qvaudio {

constexpr double kPi = 3.14159265358979323846;

// xorshift generator; every effect and tune seeds its own.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double uni() { return (next() >> 8) * (1.0 / 16777216.0); }  // 0..1
    double bi() { return uni() * 2.0 - 1.0; }                    // -1..1
    int range(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t s_;
};

// One-pole low-pass; cutoff may change per sample.
struct OnePole {
    double z = 0;
    double lp(double x, double cutoff, double rate) {
        double a = 1.0 - std::exp(-2.0 * kPi * cutoff / rate);
        z += a * (x - z);
        return z;
    }
};

// Chamberlin state-variable filter (low, band, high outputs).
struct Svf {
    double low = 0, band = 0;
    // Returns the chosen output: 0 low, 1 band, 2 high.
    double run(double x, double cutoff, double q, double rate, int mode);
};

// Band-limited-enough oscillators on a phase 0..1.
double osc_sine(double ph);
double osc_tri(double ph);
double osc_saw(double ph);
double osc_square(double ph, double duty = 0.5);

// Attack-decay-sustain-release envelope value at time t (seconds) of a note
// held for `hold` seconds.
double adsr(double t, double hold, double a, double d, double s, double r);

// Exponential decay with a short attack, for percussive sounds.
double perc(double t, double attack, double decay);

double clampd(double v, double lo, double hi);
double soft_clip(double x);

// Mono buffer at a fixed rate.
struct Mono {
    int rate = 22050;
    std::vector<double> s;
    Mono(int r, double seconds) : rate(r), s(static_cast<size_t>(seconds * r + 0.5), 0.0) {}
    size_t n() const { return s.size(); }
};

// The level every effect is brought to: the RMS of its loudest 100 ms, in dB
// of full scale.
constexpr double kEffectLevelDb = -15;
double loudness_db(const std::vector<double>& s, int rate);

// Removes DC, fades the last `fade` seconds and the first few samples so
// effects start and end on silence, and brings the effect to kEffectLevelDb.
void finish(Mono& m, double fade);

// 16-bit PCM little-endian WAV writers.
bool write_wav_mono(const std::string& path, const Mono& m);
bool write_wav_stereo(const std::string& path, const std::vector<float>& left,
                      const std::vector<float>& right, int rate);

}  // namespace qvaudio
