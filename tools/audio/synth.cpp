/*
 * Computes sound one sample at a time and writes complete buffers as 16-bit WAV files. The
 * oscillators and envelopes keep no state and depend only on the phase or time passed in, while
 * the filter carries two values from sample to sample. finish works in place on a complete buffer,
 * because it needs the mean and the loudest window, which it measures with loudness_db. Both
 * public writers end in write_wav and differ in channel count and sample type.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qvaudio {

// Advances the filter by one sample, so each signal needs its own Svf. The order matters: low
// moves by the old band, high is formed from the new low, and band then takes in that high.
double Svf::run(double x, double cutoff, double q, double rate, int mode) {
    double f = 2.0 * std::sin(kPi * clampd(cutoff, 10.0, rate * 0.2) / rate);
    double damp = 1.0 / clampd(q, 0.5, 20.0);
    low += f * band;
    double high = x - low - damp * band;
    band += f * high;
    if (mode == 0) return low;
    if (mode == 1) return band;
    return high;
}

double osc_sine(double ph) { return std::sin(2.0 * kPi * ph); }

double osc_tri(double ph) {
    ph -= std::floor(ph);
    return ph < 0.5 ? 4.0 * ph - 1.0 : 3.0 - 4.0 * ph;
}

double osc_saw(double ph) {
    ph -= std::floor(ph);
    return 2.0 * ph - 1.0;
}

double osc_square(double ph, double duty) {
    ph -= std::floor(ph);
    return ph < duty ? 1.0 : -1.0;
}

double adsr(double t, double hold, double a, double d, double s, double r) {
    if (t < 0) return 0;
    double v;
    if (t < a) {
        v = t / a;
    } else if (t < a + d) {
        v = 1.0 - (1.0 - s) * (t - a) / d;
    } else {
        v = s;
    }
    // The inner call passes hold itself as the time, so it skips this branch and the recursion
    // stops after one level. With a = 0.1 and hold = 0.05 it returns 0.5, and the release falls
    // from there instead of jumping to s.
    if (t > hold) {
        // Release from the level reached at the moment of release.
        double at = adsr(hold, hold + 1.0, a, d, s, r);
        double k = (t - hold) / r;
        v = k >= 1.0 ? 0.0 : at * (1.0 - k);
    }
    return v;
}

double perc(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

double soft_clip(double x) { return std::tanh(x); }

double loudness_db(const std::vector<double>& s, int rate) {
    size_t w = std::min(s.size(), static_cast<size_t>(0.1 * rate));
    if (w == 0) return -200;
    double sum = 0, best = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += s[i] * s[i];
        // Dropping the sample that leaves the window keeps the cost linear in the length, whatever
        // the window size.
        if (i >= w) sum -= s[i - w] * s[i - w];
        if (i + 1 >= w) best = std::max(best, sum);
    }
    return 10 * std::log10(std::max(best / w, 1e-20));
}

void finish(Mono& m, double fade) {
    // Block DC and rumble below hearing, then take out what mean is left.
    double x1 = 0, y1 = 0, mean = 0;
    for (double& v : m.s) {
        double y = v - x1 + 0.995 * y1;
        x1 = v;
        v = y1 = y;
        mean += y;
    }
    mean /= std::max<size_t>(1, m.n());
    size_t nf = static_cast<size_t>(fade * m.rate);
    size_t ni = static_cast<size_t>(0.002 * m.rate);
    for (size_t i = 0; i < m.n(); ++i) {
        double v = m.s[i] - mean;
        if (i < ni) v *= static_cast<double>(i) / ni;
        // The first faded sample has i = n - nf and factor 1, the last has 1/nf. The mean is
        // already gone here, so the fades lead to zero and not to an offset.
        if (nf > 0 && i + nf >= m.n()) v *= static_cast<double>(m.n() - i) / nf;
        m.s[i] = v;
    }
    // Bring every effect to one loudness; peaks that would clip are rounded
    // off softly, which lowers the level a little, so settle in a few rounds.
    for (int round = 0; round < 4; ++round) {
        double g = std::pow(10.0, (kEffectLevelDb - loudness_db(m.s, m.rate)) / 20);
        for (double& v : m.s) {
            v *= g;
            double a = std::fabs(v);
            // The curve meets the straight part at 0.8 with the same slope and stays within 0.99;
            // a peak of 0.99 becomes about 0.945.
            if (a > 0.8) v = std::copysign(0.8 + 0.19 * std::tanh((a - 0.8) / 0.19), v);
        }
    }
}

static void put16(FILE* f, int v) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>((v >> 8) & 0xff)};
    std::fwrite(b, 1, 2, f);
}

static void put32(FILE* f, uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>((v >> 8) & 0xff),
                          static_cast<unsigned char>((v >> 16) & 0xff), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

static int to16(double v) {
    long q = std::lround(clampd(v, -1.0, 1.0) * 32767.0);
    return static_cast<int>(q);
}

static bool write_wav(const std::string& path, int channels, int rate, size_t frames,
                      const std::vector<const double*>& dch, const std::vector<const float*>& fch) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36.
    put32(f, 36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, channels);
    put32(f, static_cast<uint32_t>(rate));
    put32(f, static_cast<uint32_t>(rate * channels * 2));
    put16(f, channels * 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, data);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Just one of the two lists is filled. The frame count comes from the left channel, so
            // the right one must be at least as long.
            double v = dch.empty() ? fch[c][i] : dch[c][i];
            put16(f, to16(v));
        }
    }
    return std::fclose(f) == 0;
}

bool write_wav_mono(const std::string& path, const Mono& m) {
    return write_wav(path, 1, m.rate, m.n(), {m.s.data()}, {});
}

bool write_wav_stereo(const std::string& path, const std::vector<float>& left,
                      const std::vector<float>& right, int rate) {
    return write_wav(path, 2, rate, left.size(), {}, {left.data(), right.data()});
}

}  // namespace qvaudio
