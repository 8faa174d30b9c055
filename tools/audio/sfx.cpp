// The 22 sound effects, each synthesised from noise and oscillators.
#include "sfx.h"

#include <cmath>
#include <functional>

#include "synth.h"

namespace qvaudio {
namespace {

// Renders a set of mono WAV files from code alone. write_effects walks a table of names and
// functions; each function allocates a buffer at this rate, mixes layers into it, calls finish
// once everything is in, and returns it. Shared helpers add noise bursts, thumps, cracks and notes
// at a start time in seconds, adding to what is there and stopping at the buffer's end. Noisy
// effects seed their own Rng with a fixed number, so one effect's noise does not depend on
// another's. Within an effect the layers share that Rng, so changing the length or order of one
// changes the noise of those after it.
constexpr int kRate = 22050;

// A burst of filtered noise with a falling low-pass: the body of every blast.
void add_blast(Mono& m, Rng& rng, double start, double length, double amp, double f0, double f1,
               double decay) {
    // Two low-passes in series cut the highs more steeply than one. Both keep state from sample to
    // sample, so they must live outside the loop and start fresh for each burst.
    OnePole lp1, lp2;
    size_t a = static_cast<size_t>(start * m.rate);
    size_t n = static_cast<size_t>(length * m.rate);
    // The second test lets a caller start a layer near the end of the buffer: the tail is dropped
    // rather than written past it.
    for (size_t i = 0; i < n && a + i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        double k = t / length;
        // The cutoff glides by ratio, not by difference, so it falls evenly to the ear. From 1800
        // to 60 Hz it is about 329 Hz at the halfway point, where a straight line would give 930.
        // Both f0 and f1 must be above zero.
        double cut = f0 * std::pow(f1 / f0, k);
        double x = lp2.lp(lp1.lp(rng.bi(), cut, m.rate), cut, m.rate);
        m.s[a + i] += amp * x * perc(t, 0.004, decay);
    }
}

// A pitched thump (sine sweeping down), the low end of guns and impacts.
void add_thump(Mono& m, double start, double length, double amp, double f0, double f1, double decay) {
    size_t a = static_cast<size_t>(start * m.rate);
    size_t n = static_cast<size_t>(length * m.rate);
    double ph = 0;
    for (size_t i = 0; i < n && a + i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        // The pitch drops quickly, then settles near f1, with a time constant of a quarter of the
        // length. For 110 to 28 Hz over 0.9 s it is about 58 Hz after 0.225 s.
        double f = f1 + (f0 - f1) * std::exp(-t / (length * 0.25));
        // Phase is counted in cycles and summed step by step. Multiplying t by a changing f
        // instead would bend the pitch wrongly, so the sweeps here keep a running phase.
        ph += f / m.rate;
        m.s[a + i] += amp * osc_sine(ph) * perc(t, 0.002, decay);
    }
}

// A bright noise crack, the report of a gun.
void add_crack(Mono& m, Rng& rng, double start, double amp, double decay) {
    Svf hp;
    size_t a = static_cast<size_t>(start * m.rate);
    // The length follows from the decay, six times over, so the noise has died down before it
    // stops: a decay of 0.012 s gives 0.072 s.
    size_t n = static_cast<size_t>(decay * 6 * m.rate);
    for (size_t i = 0; i < n && a + i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        double x = hp.run(rng.bi(), 2500, 0.8, m.rate, 2);
        m.s[a + i] += amp * x * perc(t, 0.0008, decay);
    }
}

Mono antiair() {
    Mono m(kRate, 1.1);
    Rng rng(101);
    for (int k = 0; k < 4; ++k) {
        // Shots come 0.22 s apart with a little random delay, so they don't sound mechanical. The
        // delay is drawn before the shot's noise, and all three layers hang on the same t.
        double t = k * 0.22 + rng.uni() * 0.03;
        add_crack(m, rng, t, 0.8, 0.012);
        add_thump(m, t, 0.2, 0.7, 180, 70, 0.05);
        add_blast(m, rng, t + 0.02, 0.35, 0.5, 3000, 300, 0.09);
    }
    finish(m, 0.15);
    return m;
}

Mono autogun() {
    Mono m(kRate, 0.8);
    Rng rng(102);
    for (int k = 0; k < 9; ++k) {
        // Nine even shots; the last starts at 0.56 s and its blast ends at 0.64 s, inside the 0.8
        // s buffer.
        double t = k * 0.07;
        add_crack(m, rng, t, 0.9, 0.008);
        add_thump(m, t, 0.06, 0.5, 260, 120, 0.02);
        add_blast(m, rng, t, 0.08, 0.3, 4000, 900, 0.02);
    }
    finish(m, 0.1);
    return m;
}

// Bombs: a falling whistle, then three crumps walking across the ground.
Mono bombs() {
    Mono m(kRate, 2.0);
    Rng rng(103);
    double ph = 0;
    // The whistle has no check against the buffer's end, so its 0.7 s must stay shorter than the
    // 2.0 s buffer. It stops just as the first bomb lands.
    for (size_t i = 0; i < static_cast<size_t>(0.7 * m.rate); ++i) {
        double t = static_cast<double>(i) / m.rate;
        // Falls in a straight line from 1800 Hz to 700 Hz at 0.7 s.
        double f = 1800 - 1100 * t / 0.7;
        ph += f / m.rate;
        m.s[i] += 0.3 * osc_sine(ph) * std::min(1.0, t * 8);
    }
    for (int k = 0; k < 3; ++k) {
        // Each later bomb is lower and weaker, as if further off: the third, at 1.2 s, thumps from
        // 100 Hz at 0.6 and blasts at 0.5.
        double t = 0.7 + k * 0.25;
        add_thump(m, t, 0.5, 1.0 - k * 0.2, 130 - k * 15, 40, 0.14);
        add_blast(m, rng, t, 0.6, 0.8 - k * 0.15, 3000, 200, 0.15);
    }
    finish(m, 0.3);
    return m;
}

Mono chopper() {
    Mono m(kRate, 1.3);
    Rng rng(104);
    OnePole lp;
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        // Thirteen beats a second. The sixth power narrows the smooth wave to short pulses: 1 at
        // the peak, but only about 0.016 halfway down. The same pulse opens the filter and raises
        // the volume.
        double blade = std::pow(0.5 + 0.5 * std::cos(2 * kPi * 13.0 * t), 6.0);
        double x = lp.lp(rng.bi(), 500 + 1500 * blade, m.rate);
        // This pitch is constant, so t times frequency serves as the phase and no running sum is
        // needed.
        double whine = 0.05 * osc_tri(t * 410);
        m.s[i] = (x * (0.25 + blade) + whine) * std::min(1.0, t * 6);
    }
    finish(m, 0.3);
    return m;
}

Mono click() {
    Mono m(kRate, 0.05);
    double ph = 0;
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        // The pitch slides from 1800 Hz to 1350 Hz by the end of the 0.05 s buffer.
        ph += (1800 - 9000 * t) / m.rate;
        m.s[i] = osc_sine(ph) * perc(t, 0.0005, 0.008) + 0.3 * osc_square(t * 3200) * perc(t, 0.0003, 0.002);
    }
    finish(m, 0.01);
    return m;
}

Mono engine() {
    Mono m(kRate, 1.1);
    Rng rng(106);
    OnePole lp, lp2;
    double ph = 0;
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        // Revs climb from 45 to 65 Hz in the first 0.4 s and then hold, with a slow wobble of 3 Hz
        // either way.
        double rev = 45 + 20 * std::min(1.0, t * 2.5) + 3 * std::sin(t * 17);
        ph += rev / m.rate;
        // The square wave at half the phase sounds an octave below the saw. This relies on ph
        // growing without being wrapped at 1; wrapping it would make the half-phase jump.
        double x = osc_saw(ph) + 0.6 * osc_square(ph * 0.5, 0.3) + 0.3 * rng.bi();
        double y = lp2.lp(lp.lp(x, 600, m.rate), 900, m.rate);
        m.s[i] = y * adsr(t, 0.8, 0.06, 0.2, 0.8, 0.3);
    }
    finish(m, 0.2);
    return m;
}

// A big blast far off: a deep boom, then a long low rumble rolling away.
Mono explosion() {
    Mono m(kRate, 2.0);
    Rng rng(107);
    // The low thump and the long blast start together; the second pair at 0.35 s is quieter and
    // lower, and overlaps them.
    add_thump(m, 0, 1.0, 1.0, 90, 24, 0.35);
    add_blast(m, rng, 0, 1.9, 0.9, 1800, 60, 0.6);
    // The rumble swells twice as the sound comes back off the land.
    add_blast(m, rng, 0.35, 1.4, 0.5, 500, 80, 0.45);
    add_thump(m, 0.35, 0.8, 0.4, 60, 30, 0.3);
    finish(m, 0.5);
    return m;
}

Mono jet() {
    Mono m(kRate, 1.6);
    Rng rng(108);
    Svf bp;
    double ph = 0;
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        // A bell curve for the fly-past: 1 at 0.7 s, about 0.37 at 0.35 s and 1.05 s. It drives
        // the cutoff, the loudness and the whine together, so moving its centre moves the whole
        // pass.
        double pass = std::exp(-std::pow((t - 0.7) / 0.35, 2));
        double cut = 600 + 3500 * pass;
        double x = bp.run(rng.bi(), cut, 1.5, m.rate, 1);
        // The 300 * t term pulls the pitch down throughout, so the whine leaves lower than it
        // came: about 1190 Hz at the closest point.
        ph += (900 + 500 * pass - 300 * t) / m.rate;
        m.s[i] = (x * (0.3 + pass) + 0.08 * pass * osc_saw(ph)) * std::min(1.0, t * 3);
    }
    finish(m, 0.3);
    return m;
}

Mono march() {
    Mono m(kRate, 1.3);
    Rng rng(109);
    for (int k = 0; k < 6; ++k) {
        // Odd steps land 0.01 s late, which gives the tread a slight left-right limp; step 3 falls
        // at 0.64 s.
        double t = k * 0.21 + (k % 2) * 0.01;
        add_thump(m, t, 0.08, 0.6, 140, 80, 0.02);
        add_blast(m, rng, t, 0.12, 0.6, 2500, 800, 0.025);
        // Gear rattle.
        add_crack(m, rng, t + 0.04, 0.15, 0.01);
    }
    finish(m, 0.1);
    return m;
}

// A medium gun: a sharp report with a short boom, then the breech clanks open.
Mono mdtankfire() {
    Mono m(kRate, 1.0);
    Rng rng(110);
    add_crack(m, rng, 0, 1.0, 0.012);
    add_thump(m, 0, 0.35, 0.9, 220, 70, 0.08);
    add_blast(m, rng, 0, 0.6, 0.7, 5000, 500, 0.12);
    // Two small high thumps with faint cracks, 0.07 s apart, make the metal clank after the report
    // has faded.
    for (double t : {0.55, 0.62}) {
        add_thump(m, t, 0.05, 0.25, 1400, 1100, 0.01);
        add_crack(m, rng, t, 0.2, 0.004);
    }
    finish(m, 0.2);
    return m;
}

Mono missile() {
    Mono m(kRate, 1.2);
    Rng rng(111);
    Svf bp;
    add_thump(m, 0, 0.2, 0.6, 200, 80, 0.05);
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        double cut = 700 + 3000 * t;
        double x = bp.run(rng.bi(), cut, 2.0, m.rate, 1);
        // Adds to the buffer because the launch thump is already in it; assigning here would erase
        // the thump.
        m.s[i] += 0.9 * x * perc(t, 0.05, 0.5);
    }
    finish(m, 0.3);
    return m;
}

Mono seaboat() {
    Mono m(kRate, 1.4);
    Rng rng(112);
    OnePole lp, lpw;
    double ph = 0;
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        ph += (38 + 4 * std::sin(t * 6)) / m.rate;
        double motor = lp.lp(osc_square(ph, 0.4) + 0.4 * osc_saw(ph * 2), 350, m.rate);
        // One swell, 1.6 times a second, both brightens the water and makes it louder, so the wash
        // rises and falls as a whole.
        double wave = 0.5 + 0.5 * std::sin(2 * kPi * 1.6 * t);
        double water = lpw.lp(rng.bi(), 900 + 700 * wave, m.rate) * (0.4 + 0.6 * wave);
        m.s[i] = (0.7 * motor + 0.8 * water) * adsr(t, 1.1, 0.1, 0.1, 0.9, 0.3);
    }
    finish(m, 0.3);
    return m;
}

Mono tank() {
    Mono m(kRate, 1.3);
    Rng rng(113);
    OnePole lp;
    double ph = 0;
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        ph += (32 + 10 * std::min(1.0, t * 3)) / m.rate;
        double x = lp.lp(osc_saw(ph) + 0.5 * osc_square(ph * 1.5) + 0.4 * rng.bi(), 450, m.rate);
        // This loop assigns instead of adding, so it has to run before the clanks below.
        m.s[i] = 0.8 * x * adsr(t, 1.0, 0.08, 0.2, 0.85, 0.3);
    }
    // Track links clanking.
    for (int k = 0; k < 12; ++k) {
        // The clanks are evenly spaced, the last at 1.095 s, still under the engine's sound.
        double t = 0.05 + k * 0.095;
        add_crack(m, rng, t, 0.12, 0.006);
        add_thump(m, t, 0.03, 0.15, 900, 600, 0.008);
    }
    finish(m, 0.3);
    return m;
}

// A heavy gun: a huge low thump and the echo coming back from the hills.
Mono tankfire() {
    Mono m(kRate, 1.6);
    Rng rng(114);
    add_crack(m, rng, 0, 0.7, 0.025);
    add_thump(m, 0, 0.9, 1.0, 110, 28, 0.25);
    add_blast(m, rng, 0, 1.0, 0.8, 2500, 120, 0.22);
    // The echo: the same kinds of layer 0.4 s later, quieter and with less treble.
    add_blast(m, rng, 0.4, 0.9, 0.35, 900, 150, 0.22);
    add_thump(m, 0.4, 0.5, 0.3, 80, 30, 0.15);
    finish(m, 0.4);
    return m;
}

Mono tiledown() {
    Mono m(kRate, 0.12);
    Rng rng(115);
    add_thump(m, 0, 0.1, 1.0, 320, 140, 0.025);
    add_blast(m, rng, 0, 0.08, 0.4, 3000, 1000, 0.01);
    finish(m, 0.03);
    return m;
}

Mono torpedo() {
    Mono m(kRate, 1.3);
    Rng rng(116);
    OnePole lp;
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        // The cutoff swings between 100 and 600 Hz, giving the rush a slow churning.
        double x = lp.lp(rng.bi(), 350 + 250 * std::sin(t * 9), m.rate);
        m.s[i] = x * adsr(t, 1.0, 0.15, 0.2, 0.8, 0.3);
    }
    // Bubbles: short rising sine chirps.
    for (int k = 0; k < 14; ++k) {
        double t0 = 0.05 + rng.uni() * 1.0;
        double f0 = 300 + rng.uni() * 500;
        double ph = 0;
        size_t a = static_cast<size_t>(t0 * m.rate);
        for (size_t i = 0; i < static_cast<size_t>(0.05 * m.rate) && a + i < m.n(); ++i) {
            double t = static_cast<double>(i) / m.rate;
            // Each bubble rises to two and a half times its starting pitch over 0.05 s, for
            // instance from 300 to 750 Hz.
            ph += f0 * (1 + t * 30) / m.rate;
            m.s[a + i] += 0.25 * osc_sine(ph) * perc(t, 0.002, 0.015);
        }
    }
    finish(m, 0.3);
    return m;
}

// A unit set down on the map: a short servo whirr, a heavy thud on the
// ground and the clank of metal settling, with a crunch of gravel.
Mono unitdown() {
    Mono m(kRate, 0.45);
    Rng rng(117);
    Svf bp;
    double ph = 0;
    // The whirr ends just after the thud starts at 0.08 s, so the two run together. As in bombs,
    // the loop relies on the buffer being longer.
    for (size_t i = 0; i < static_cast<size_t>(0.09 * m.rate); ++i) {
        double t = static_cast<double>(i) / m.rate;
        ph += (260 - 1200 * t) / m.rate;
        m.s[i] += 0.25 * bp.run(osc_square(ph, 0.3), 900, 2.0, m.rate, 1) * std::min(1.0, t * 60);
    }
    add_thump(m, 0.08, 0.25, 1.0, 150, 55, 0.06);
    add_blast(m, rng, 0.08, 0.2, 0.45, 1800, 500, 0.035);
    // Each row is frequency in Hz, level and decay in seconds. The frequencies are not multiples
    // of one another, which makes the ring metallic rather than musical; higher ones are quieter
    // and die sooner.
    const double partials[][3] = {{523, 0.18, 0.07}, {1187, 0.12, 0.05}, {1931, 0.08, 0.03}, {2712, 0.05, 0.02}};
    for (const auto& p : partials) {
        size_t a = static_cast<size_t>(0.1 * m.rate);
        for (size_t i = 0; a + i < m.n(); ++i) {
            double t = static_cast<double>(i) / m.rate;
            m.s[a + i] += p[1] * osc_sine(t * p[0]) * perc(t, 0.001, p[2]);
        }
    }
    for (int k = 0; k < 8; ++k) add_crack(m, rng, 0.1 + rng.uni() * 0.12, 0.08, 0.002);
    finish(m, 0.08);
    return m;
}

// A vehicle blowing up close by: a bright crack, a mid blast, the ammunition
// cooking off in pops and the wreck's metal ringing as it falls.
Mono explode2() {
    Mono m(kRate, 1.6);
    Rng rng(118);
    add_crack(m, rng, 0, 0.9, 0.02);
    add_thump(m, 0, 0.4, 0.8, 200, 60, 0.1);
    add_blast(m, rng, 0, 0.9, 0.9, 7000, 400, 0.18);
    for (int k = 0; k < 4; ++k) {
        // The pops start at least roughly 0.13 s apart on average, each nudged by a random delay.
        double t = 0.25 + k * 0.13 + rng.uni() * 0.05;
        add_crack(m, rng, t, 0.4, 0.01);
        add_blast(m, rng, t, 0.15, 0.35, 4000, 800, 0.04);
    }
    for (int k = 0; k < 7; ++k) {
        // The start is drawn before the pitch; swapping the two would change where and how each
        // piece rings.
        double t0 = 0.3 + rng.uni() * 1.0, f = 700 + rng.uni() * 1800;
        size_t a = static_cast<size_t>(t0 * m.rate);
        for (size_t i = 0; i < static_cast<size_t>(0.15 * m.rate) && a + i < m.n(); ++i) {
            double t = static_cast<double>(i) / m.rate;
            // The second partial at 2.76 times the first is not a harmonic, so the pair clangs
            // like struck metal.
            m.s[a + i] += 0.12 * (osc_sine(t * f) + 0.5 * osc_sine(t * f * 2.76)) * perc(t, 0.001, 0.04);
        }
    }
    finish(m, 0.35);
    return m;
}

// A plucked-brass voice for the two jingles.
void add_note(Mono& m, double start, double len, double freq, double amp, double bright) {
    size_t a = static_cast<size_t>(start * m.rate);
    // Runs 0.3 s past the note's length to leave room for the 0.25 s release.
    size_t n = static_cast<size_t>((len + 0.3) * m.rate);
    Svf f;
    for (size_t i = 0; i < n && a + i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        double env = adsr(t, len, 0.01, 0.1, 0.7, 0.25);
        // The vibrato fades in over a third of a second, so short notes stay plain.
        double vib = 1 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t * 3);
        double x = osc_saw(t * freq * vib) + 0.5 * osc_square(t * freq * 0.5 * vib);
        // The filter follows the envelope, so a note is brightest when loudest. At full envelope,
        // bright 1.0 opens it to 3500 Hz and 0.2 only to 1100 Hz.
        double cut = 500 + bright * 3000 * env;
        m.s[a + i] += amp * f.run(x, cut, 1.2, m.rate, 0) * env;
    }
}

// Note number to frequency in Hz: 69 is 440, and every 12 steps double it, so 81 is 880 and 57 is
// 220.
double midi(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

Mono win() {
    Mono m(kRate, 2.4);
    // C major fanfare: G C E G - E G(high)
    const int notes[] = {67, 72, 76, 79, 76, 84};
    // The notes, starts and lengths are parallel arrays read by the same index, so they must keep
    // the same number of entries as the loop count.
    const double at[] = {0.0, 0.15, 0.30, 0.45, 0.75, 0.9};
    const double len[] = {0.12, 0.12, 0.12, 0.25, 0.12, 1.0};
    for (int k = 0; k < 6; ++k) {
        add_note(m, at[k], len[k], midi(notes[k]), 0.5, 1.0);
        // The last note is held and gets two quieter, duller notes beneath it, so the fanfare ends
        // on a chord.
        if (k == 5) {
            add_note(m, at[k], len[k], midi(76), 0.35, 0.7);
            add_note(m, at[k], len[k], midi(72), 0.35, 0.7);
        }
    }
    Rng rng(119);
    add_blast(m, rng, 0.9, 0.6, 0.15, 8000, 3000, 0.15);  // cymbal
    finish(m, 0.4);
    return m;
}

Mono defeat() {
    Mono m(kRate, 2.4);
    // Slow falling minor line over a low drone.
    const int notes[] = {67, 65, 63, 62};
    // The first three notes last 0.35 s in steps of 0.4 s; the fourth is held for 1.1 s, and
    // add_note cuts its release at the end of the buffer.
    for (int k = 0; k < 4; ++k) add_note(m, k * 0.4, k == 3 ? 1.1 : 0.35, midi(notes[k]), 0.45, 0.4);
    add_note(m, 0, 2.0, midi(43), 0.4, 0.2);
    // Seven semitones above the drone, this joins when the last melody note begins and thickens
    // the ending.
    add_note(m, 1.2, 0.9, midi(50), 0.2, 0.2);
    finish(m, 0.5);
    return m;
}

Mono teleport() {
    Mono m(kRate, 1.3);
    Rng rng(121);
    double ph1 = 0, ph2 = 0;
    for (size_t i = 0; i < m.n(); ++i) {
        double t = static_cast<double>(i) / m.rate;
        // Rises eightfold, three octaves, in 1.1 s: 300 Hz at the start and 2400 Hz at 1.1 s.
        double f = 300 * std::pow(8.0, t / 1.1);
        ph1 += f / m.rate;
        // The second voice is slightly off a ratio of one and a half, so the two drift against
        // each other and shimmer.
        ph2 += f * 1.503 / m.rate;
        double trem = 0.6 + 0.4 * std::sin(2 * kPi * 18 * t);
        m.s[i] = (osc_sine(ph1) + 0.5 * osc_tri(ph2)) * trem * adsr(t, 0.9, 0.15, 0.2, 0.8, 0.35) * 0.5;
    }
    // Sparkles.
    for (int k = 0; k < 18; ++k) {
        // Sparkles begin at random times and are added over the finished sweep, which was assigned
        // and so had to come first.
        double t0 = rng.uni() * 1.1;
        double f = 2000 + rng.uni() * 3000;
        size_t a = static_cast<size_t>(t0 * m.rate);
        for (size_t i = 0; i < static_cast<size_t>(0.08 * m.rate) && a + i < m.n(); ++i) {
            double t = static_cast<double>(i) / m.rate;
            m.s[a + i] += 0.15 * osc_sine(t * f) * perc(t, 0.001, 0.02);
        }
    }
    finish(m, 0.3);
    return m;
}

// A shell striking home: short and dry, a hard knock with a spray of grit.
Mono shothit() {
    Mono m(kRate, 0.4);
    Rng rng(122);
    add_crack(m, rng, 0, 1.0, 0.006);
    add_thump(m, 0, 0.2, 1.0, 320, 90, 0.035);
    add_blast(m, rng, 0.005, 0.3, 0.5, 2500, 1200, 0.05);
    // Six faint cracks scattered after the impact make the grit; each start is drawn before that
    // crack's own noise.
    for (int k = 0; k < 6; ++k) add_crack(m, rng, 0.06 + rng.uni() * 0.2, 0.15, 0.003);
    finish(m, 0.1);
    return m;
}

// Ties an output file name to the function that renders it. A plain function pointer is enough
// because the effects take no arguments.
struct Effect {
    const char* name;
    Mono (*make)();
};

// The table sets which files are written and in what order. A new effect needs a row here; rows
// can be moved without changing any sound, since each function builds its own buffer and noise.
const Effect kEffects[] = {
    {"01_antiair.wav", antiair},     {"02_autogun.wav", autogun},   {"03_bombs.wav", bombs},
    {"04_chopper.wav", chopper},     {"05_click.wav", click},       {"06_engine.wav", engine},
    {"07_explosion.wav", explosion}, {"08_jet.wav", jet},           {"09_march.wav", march},
    {"10_mdtankfire.wav", mdtankfire}, {"11_missile.wav", missile}, {"12_seaboat.wav", seaboat},
    {"13_tank.wav", tank},           {"14_tankfire.wav", tankfire}, {"15_tiledown.wav", tiledown},
    {"16_torpedo.wav", torpedo},     {"17_unitdown.wav", unitdown}, {"18_explode2.wav", explode2},
    {"19_win.wav", win},             {"20_defeat.wav", defeat},     {"21_teleport.wav", teleport},
    {"22_shothit1.wav", shothit},
};

}  // namespace

// Writes every effect into dir and returns false if any write failed. A "/" is put between dir and
// the name, so pass "." for the current directory.
bool write_effects(const std::string& dir) {
    bool ok = true;
    // The write stands left of &&, so it runs even after an earlier failure and the remaining
    // files are still attempted. With the operands swapped, the first failure would skip the rest.
    for (const Effect& e : kEffects) ok = write_wav_mono(dir + "/" + e.name, e.make()) && ok;
    return ok;
}

}  // namespace qvaudio
