// The six tunes. Each is written as a chord progression, a few one-bar
// melodic motifs in scale degrees (moved along the progression), bass and
// arpeggio figures and drum patterns; a small sequencer plays them through
// the synthesis kit. The last bar's tails are folded back onto the start so
// the loop point is seamless.
#include "music.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "synth.h"

namespace qvaudio {
namespace {

// Turns compact score tables into loopable stereo Ogg Vorbis files. A request by file name picks
// one of the freshly built songs, which render_song walks bar by bar while the voice and drum
// functions add their samples into one shared Mix. Scale degrees become MIDI notes and then
// frequencies on the way, so a tune is changed by editing its tables, not the voices. Once the
// notes are in, the whole-buffer steps must run in order: echo, folding, offset removal, then
// normalising. The finished loop goes either to the caller's buffers or through encode_ogg to
// disk.
constexpr int kRate = 44100;

// Picks the lead voice, and through render_song the arpeggio voice too: FLUTE and BELL carry over,
// while the other two both get the filtered square.
enum Lead { BRASS, PULSE, BELL, FLUTE };

struct Note {
    // step counts from 0 within the bar and len is in steps. deg may be negative or above 6, as
    // degree_note moves it into the right octave.
    int step, len, deg;  // deg relative to the bar's chord root, in scale steps
};

struct Motif {
    std::vector<Note> notes;
};

// Each string is indexed directly by step without wrapping, so it needs at least Song::steps
// characters: 16 in most tunes, 12 in the 6/8 one.
struct Drums {
    const char* kick;
    const char* snare;
    const char* hat;
};

// Part flags per bar.
enum { P_BASS = 1, P_PAD = 2, P_ARP = 4, P_LEAD = 8, P_DRUM = 16, P_CRASH = 32, P_TIMP = 64 };

// One tune as pure data. chords sets the number of bars, and parts, motif and drumset are indexed
// by the same bar number, so the four vectors must have equal length. The indices in motif and
// drumset refer to this song's own motifs and drums.
struct Song {
    const char* file;
    const char* title;
    double bpm;
    int steps;            // steps per bar (16ths)
    int root;             // midi note of scale degree 0
    int scale[7];         // semitones of the mode
    std::vector<int> chords;   // per bar: chord root as scale degree
    std::vector<int> parts;    // per bar: P_ flags
    std::vector<int> motif;    // per bar: motif index or -1
    std::vector<int> drumset;  // per bar: drum pattern index
    std::vector<Motif> motifs;
    std::vector<Drums> drums;
    // A '-' holds the note before it for one more step. The string repeats when it is shorter than
    // the bar, and must not be empty in a song that uses P_BASS because its length is the divisor.
    const char* bass;     // one char per step: R root, 5 fifth, O octave, 3 third, '.' rest
    const char* arp;      // one char per step: 0/1/2/3 chord tone index, '.' rest
    Lead lead;
    int lead_octave;      // semitone offset of the melody
    // Applies to odd-numbered steps only, so even steps, including each bar's start, stay on the
    // grid.
    double swing;         // fraction of a step that off-beats are delayed
    uint32_t seed;
};

// Equal temperament with note 69 at 440 Hz; 12 notes up doubles the frequency, so 81 gives 880 Hz.
double midi_hz(double n) { return 440.0 * std::pow(2.0, (n - 69.0) / 12.0); }

int degree_note(const Song& s, int deg) {
    // Division rounded down, since plain integer division would round negative degrees towards
    // zero and give a negative scale index. Degree -1 gives octave -1 and d = 6, the seventh just
    // below the root: with root 62 in kMinor that is 62 - 12 + 10 = 60.
    int oct = deg >= 0 ? deg / 7 : -((-deg + 6) / 7);
    int d = deg - oct * 7;
    return s.root + oct * 12 + s.scale[d];
}

// Accumulates every voice in double precision with no limit on level; render_song scales the sum
// at the end. Samples past the end are dropped, so voices need not check how much room is left.
struct Mix {
    std::vector<double> l, r;
    explicit Mix(size_t n) : l(n, 0.0), r(n, 0.0) {}
    void add(size_t i, double v, double pan) {
        if (i >= l.size()) return;
        // pan runs from -1 (left) to 1 (right). At 0 both sides get 0.7071 of the value; at 0.4
        // the left gets about 0.42 and the right 0.99.
        l[i] += v * (1.0 - pan) * 0.7071;
        r[i] += v * (1.0 + pan) * 0.7071;
    }
};

// --- voices -------------------------------------------------------------

void voice_bass(Mix& m, size_t at, double len, double f, double vel) {
    Svf flt;
    // The voice is computed for 0.15 s beyond the note length, so that its release can sound after
    // the note ends. The other pitched voices add their own margin in the same way.
    size_t n = static_cast<size_t>((len + 0.15) * kRate);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = adsr(t, len, 0.005, 0.12, 0.6, 0.08);
        // The square runs at half the frequency, an octave below the saw, to give the note weight.
        double x = 0.6 * osc_saw(t * f) + 0.5 * osc_square(t * f * 0.5, 0.5);
        double cut = 180 + 900 * perc(t, 0.002, 0.08);
        m.add(at + i, 0.32 * vel * flt.run(x, cut, 1.4, kRate, 0) * env, 0.0);
    }
}

void voice_pad(Mix& m, size_t at, double len, double f, double vel) {
    OnePole lp1, lp2;
    size_t n = static_cast<size_t>((len + 0.6) * kRate);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = adsr(t, len, 0.35, 0.3, 0.8, 0.5);
        // Two saws detuned by 0.3% in opposite directions, one per side, make the pad wide. Each
        // needs its own filter because a filter carries state from sample to sample.
        double a = osc_saw(t * f * 1.003), b = osc_saw(t * f * 0.997 + 0.3);
        double xl = lp1.lp(a, 1200, kRate), xr = lp2.lp(b, 1200, kRate);
        size_t k = at + i;
        // The pad writes to the two sides directly instead of through Mix::add, so it has to do
        // the bounds check itself.
        if (k < m.l.size()) {
            m.l[k] += 0.045 * vel * xl * env;
            m.r[k] += 0.045 * vel * xr * env;
        }
    }
}

void voice_arp(Mix& m, size_t at, double len, double f, double vel, double pan, Lead timbre) {
    size_t n = static_cast<size_t>((len + 0.25) * kRate);
    OnePole lp;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = perc(t, 0.002, timbre == BELL ? 0.25 : 0.12);
        double x;
        if (timbre == BELL) {
            // Phase modulation by a sine at 3.5 times the pitch, a non-integer ratio that gives a
            // metallic attack; the modulation fades faster than the note.
            x = osc_sine(t * f + 0.8 * perc(t, 0.001, 0.1) * osc_sine(t * f * 3.5));
        } else if (timbre == FLUTE) {
            x = osc_tri(t * f);
        } else {
            x = lp.lp(osc_square(t * f, 0.25), 2500, kRate);
        }
        m.add(at + i, 0.11 * vel * x * env, pan);
    }
}

void voice_lead(Mix& m, Rng& rng, size_t at, double len, double f, double vel, Lead timbre) {
    Svf flt;
    OnePole breath;
    size_t n = static_cast<size_t>((len + 0.3) * kRate);
    double ph = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        // Vibrato of 0.5% at 5.2 Hz that stays off for the first 0.15 s and reaches full depth at
        // 0.4 s, so short notes remain steady.
        double vib = 1.0 + 0.005 * std::sin(2 * kPi * 5.2 * t) * clampd((t - 0.15) * 4, 0, 1);
        // Phase is summed sample by sample because the frequency changes; multiplying time by the
        // current frequency would make the vibrato swing grow as the note goes on.
        ph += f * vib / kRate;
        double x, env;
        switch (timbre) {
            case BRASS:
                env = adsr(t, len, 0.03, 0.15, 0.75, 0.12);
                x = flt.run(osc_saw(ph) + 0.3 * osc_square(ph), 600 + 2600 * env, 1.3, kRate, 0);
                break;
            case PULSE:
                env = adsr(t, len, 0.01, 0.1, 0.7, 0.08);
                x = flt.run(osc_square(ph, 0.3 + 0.1 * std::sin(t * 3)), 3000, 1.0, kRate, 0) * 0.7;
                break;
            case BELL:
                env = perc(t, 0.003, 0.5) * (t < len + 0.2 ? 1.0 : 0.0);
                x = osc_sine(ph + 1.2 * perc(t, 0.001, 0.15) * osc_sine(ph * 2.0)) + 0.3 * osc_sine(ph * 2);
                break;
            default:  // FLUTE
                env = adsr(t, len, 0.06, 0.1, 0.85, 0.12);
                // Breath noise is multiplied by env here and again when mixed, so it falls off
                // faster than the tone. This is the only lead timbre that draws from rng.
                x = osc_sine(ph) + 0.25 * osc_tri(ph * 2) + 0.3 * breath.lp(rng.bi(), 3000, kRate) * env;
                break;
        }
        m.add(at + i, 0.2 * vel * x * env, 0.12);
    }
}

void drum_kick(Mix& m, size_t at, double vel) {
    double ph = 0;
    for (size_t i = 0; i < static_cast<size_t>(0.3 * kRate); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The pitch drops from 155 Hz towards 45 Hz and is near 85 Hz after 0.03 s. As in
        // voice_lead, a changing frequency has to be accumulated into a phase.
        ph += (45 + 110 * std::exp(-t / 0.03)) / kRate;
        m.add(at + i, 0.5 * vel * osc_sine(ph) * perc(t, 0.001, 0.09), 0.0);
    }
}

void drum_snare(Mix& m, Rng& rng, size_t at, double vel) {
    Svf hp;
    for (size_t i = 0; i < static_cast<size_t>(0.25 * kRate); ++i) {
        double t = static_cast<double>(i) / kRate;
        double nz = hp.run(rng.bi(), 1800, 0.9, kRate, 2) * perc(t, 0.001, 0.06);
        double tone = osc_sine(t * 185) * perc(t, 0.001, 0.03);
        m.add(at + i, 0.28 * vel * (nz + 0.6 * tone), -0.1);
    }
}

void drum_hat(Mix& m, Rng& rng, size_t at, double vel, bool open) {
    Svf hp;
    double dec = open ? 0.12 : 0.025;
    // The length follows the decay: 0.6 s for an open hat and 0.125 s for a closed one. A later
    // hat does not cut off an open one.
    for (size_t i = 0; i < static_cast<size_t>(dec * 5 * kRate); ++i) {
        double t = static_cast<double>(i) / kRate;
        m.add(at + i, 0.12 * vel * hp.run(rng.bi(), 7000, 1.0, kRate, 2) * perc(t, 0.0005, dec), 0.3);
    }
}

void drum_crash(Mix& m, Rng& rng, size_t at) {
    Svf hp;
    for (size_t i = 0; i < static_cast<size_t>(1.6 * kRate); ++i) {
        double t = static_cast<double>(i) / kRate;
        m.add(at + i, 0.12 * hp.run(rng.bi(), 5000, 0.8, kRate, 2) * perc(t, 0.002, 0.5), -0.25);
    }
}

void drum_timpani(Mix& m, size_t at, double f, double vel) {
    for (size_t i = 0; i < static_cast<size_t>(1.0 * kRate); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The partials at 1.5 and 1.99 times the pitch are not whole multiples, which gives a
        // drum-like tone instead of a string-like one.
        double x = osc_sine(t * f) + 0.4 * osc_sine(t * f * 1.5) + 0.2 * osc_sine(t * f * 1.99);
        m.add(at + i, 0.35 * vel * x * perc(t, 0.003, 0.35), -0.2);
    }
}

// --- sequencer ----------------------------------------------------------

int chord_tone(const Song& s, int chord, int k) {
    // k: 0 root, 1 third, 2 fifth, 3 octave
    static const int off[4] = {0, 2, 4, 7};
    // Chords are stacked in scale steps, so the scale decides whether they are major or minor. In
    // the title tune (root 62, kMinor) chord 5 gives degrees 5, 7 and 9, which are notes 70, 74
    // and 77, a major triad. The mask keeps k within the table.
    return degree_note(s, chord + off[k & 3]);
}

void render_song(const Song& s, std::vector<float>& outl, std::vector<float>& outr) {
    // A step is a quarter of a beat: 0.15 s at 100 bpm.
    const double step = 60.0 / s.bpm / 4.0;
    const int bars = static_cast<int>(s.chords.size());
    // Rounded once for the whole loop, so rounding does not pile up per bar. Twenty bars of 16
    // steps at 0.15 s are 48 s, or 2116800 samples.
    const size_t loop = static_cast<size_t>(std::llround(bars * s.steps * step * kRate));
    // Room for notes that ring past the last bar. The longest drum, the crash, lasts 1.6 s, so a
    // hit near the end still fits.
    const size_t tail = static_cast<size_t>(2.5 * kRate);
    Mix m(loop + tail);
    // One generator serves the flute breath, snare, hats and crashes in playing order. Adding,
    // removing or moving any of these changes the noise of all that follow.
    Rng rng(s.seed);

    auto at_step = [&](int bar, int st) {
        double t = (bar * s.steps + st) * step;
        if (st % 2 == 1) t += s.swing * step;
        return static_cast<size_t>(std::llround(t * kRate));
    };

    for (int b = 0; b < bars; ++b) {
        int ch = s.chords[b];
        int parts = s.parts[b];
        // A triad held for almost the whole bar, one octave below the chord's written pitch.
        if (parts & P_PAD) {
            for (int k = 0; k < 3; ++k)
                voice_pad(m, at_step(b, 0), s.steps * step * 0.98, midi_hz(chord_tone(s, ch, k) - 12 + (k == 0 ? 0 : 0)), 1.0);
        }
        if (parts & P_BASS) {
            for (int st = 0; st < s.steps; ++st) {
                char c = s.bass[st % std::strlen(s.bass)];
                // A '-' is skipped here because the loop below has already counted it into the
                // note before it. After a rest it therefore stays silent.
                if (c == '.' || c == '-') continue;
                int len = 1;
                while (st + len < s.steps && s.bass[(st + len) % std::strlen(s.bass)] == '-') ++len;
                // The bass sits two octaves below the chord root. With chord 0 of the title tune,
                // "R-" plays note 62 - 24 = 38 for two steps, shortened to 0.9 of 0.3 s, which is
                // 0.27 s.
                int n = degree_note(s, ch) - 24;
                if (c == '5') n = degree_note(s, ch + 4) - 24;
                if (c == '3') n = degree_note(s, ch + 2) - 24;
                if (c == 'O') n += 12;
                voice_bass(m, at_step(b, st), len * step * 0.9, midi_hz(n), c == 'R' ? 1.0 : 0.8);
            }
        }
        if (parts & P_ARP) {
            for (int st = 0; st < s.steps; ++st) {
                char c = s.arp[st % std::strlen(s.arp)];
                if (c < '0' || c > '3') continue;
                // Pairs of steps alternate between left and right.
                double pan = (st % 4 < 2) ? -0.4 : 0.4;
                voice_arp(m, at_step(b, st), step * 0.9, midi_hz(chord_tone(s, ch, c - '0')), 0.9, pan,
                          s.lead == FLUTE ? FLUTE : (s.lead == BELL ? BELL : PULSE));
            }
        }
        // Both conditions are needed: an index of -1 silences the melody even when the flag is
        // set, and must never reach the motifs vector.
        if ((parts & P_LEAD) && s.motif[b] >= 0) {
            const Motif& mo = s.motifs[s.motif[b]];
            for (const Note& n : mo.notes) {
                // The motif moves with the harmony because its degrees are added to the chord's.
                // In the title tune, degree 4 over chord 5 becomes degree 9, note 77.
                int note = degree_note(s, ch + n.deg) + s.lead_octave;
                double vel = (n.step % 4 == 0) ? 1.0 : 0.85;
                voice_lead(m, rng, at_step(b, n.step), n.len * step * 0.95, midi_hz(note), vel, s.lead);
            }
        }
        if (parts & P_DRUM) {
            const Drums& d = s.drums[s.drumset[b]];
            for (int st = 0; st < s.steps; ++st) {
                size_t a = at_step(b, st);
                char k = d.kick[st], sn = d.snare[st], h = d.hat[st];
                if (k == 'x' || k == 'X') drum_kick(m, a, k == 'X' ? 1.0 : 0.8);
                // An upper-case X is an accent, x a normal hit and g a quiet ghost note at 0.35.
                // Any other character is a rest.
                if (sn == 'x' || sn == 'X' || sn == 'g') drum_snare(m, rng, a, sn == 'X' ? 1.0 : (sn == 'g' ? 0.35 : 0.8));
                if (h == 'x' || h == 'o') drum_hat(m, rng, a, 0.8 + 0.2 * (st % 4 == 0), h == 'o');
            }
        }
        if (parts & P_CRASH) drum_crash(m, rng, at_step(b, 0));
        if (parts & P_TIMP) {
            // Strokes fall on the bar's start, three quarters through it (step 12 of 16, or 9 of
            // 12) and two steps before its end. The last plays the chord's fifth an octave lower,
            // leading into the next bar.
            drum_timpani(m, at_step(b, 0), midi_hz(degree_note(s, ch) - 24), 1.0);
            drum_timpani(m, at_step(b, s.steps / 2 + s.steps / 4), midi_hz(degree_note(s, ch) - 24), 0.7);
            drum_timpani(m, at_step(b, s.steps - 2), midi_hz(degree_note(s, ch + 4) - 36), 0.6);
        }
    }

    // Stereo echo at a dotted eighth, then fold the tail onto the start.
    size_t dly = static_cast<size_t>(step * 3 * kRate);
    // Each side takes its echo from the other, and going forward through the buffer means echoes
    // are echoed again: repeats swap sides at 0.22, then about 0.05 of the level. It must come
    // before the fold so that echoes of the last bar also reach the start.
    for (size_t i = dly; i < m.l.size(); ++i) {
        m.l[i] += 0.22 * m.r[i - dly];
        m.r[i] += 0.22 * m.l[i - dly];
    }
    // Sample loop + k is added to sample k, so when playback jumps back the start already holds
    // what was still ringing at the end.
    for (size_t i = loop; i < m.l.size(); ++i) {
        m.l[i - loop] += m.l[i];
        m.r[i - loop] += m.r[i];
    }
    // Asymmetric waves (narrow pulses, saw basses) leave a DC offset; take it out.
    double dcl = 0, dcr = 0;
    // Measured after the fold and over the loop alone, because only those samples are written. The
    // division below needs a song with at least one bar.
    for (size_t i = 0; i < loop; ++i) dcl += m.l[i], dcr += m.r[i];
    dcl /= static_cast<double>(loop);
    dcr /= static_cast<double>(loop);
    for (size_t i = 0; i < loop; ++i) m.l[i] -= dcl, m.r[i] -= dcr;
    // A tiny starting value instead of zero keeps the gain finite if the song is silent.
    double peak = 1e-9;
    for (size_t i = 0; i < loop; ++i) peak = std::max(peak, std::max(std::fabs(m.l[i]), std::fabs(m.r[i])));
    // Both sides share one gain, which preserves the stereo balance.
    double g = 0.85 / peak;
    outl.resize(loop);
    outr.resize(loop);
    for (size_t i = 0; i < loop; ++i) {
        // The loudest sample enters the clipper at 0.85 * 1.1 = 0.935. Dividing by tanh(1.1),
        // about 0.80, brings the level back up.
        outl[i] = static_cast<float>(soft_clip(m.l[i] * g * 1.1) / std::tanh(1.1));
        outr[i] = static_cast<float>(soft_clip(m.r[i] * g * 1.1) / std::tanh(1.1));
    }
}

// --- the tunes ----------------------------------------------------------

std::vector<int> repeat(std::initializer_list<std::vector<int>> parts) {
    // Joins the given sections end to end, so that a song's per-bar list can be written as intro,
    // body and ending. The section lengths must add up to the number of chords.
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

std::vector<int> fill(int n, int v) { return std::vector<int>(n, v); }

// Semitones above the root for each of the seven degrees, in rising order. Longer intervals come
// from the octave part of degree_note.
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kDorian[7] = {0, 2, 3, 5, 7, 9, 10};
const int kPhrygian[7] = {0, 1, 3, 5, 7, 8, 10};
const int kMixolydian[7] = {0, 2, 4, 5, 7, 9, 10};

// The size is taken from the destination, as sc is only a pointer; the source must therefore hold
// seven ints.
void copy_scale(Song& s, const int* sc) { std::memcpy(s.scale, sc, sizeof(s.scale)); }

Song title_song() {
    // Heroic march in D minor that lifts to the relative major.
    Song s{};
    s.file = "title.ogg";
    s.title = "Banners over Quorvane";
    s.bpm = 100;
    s.steps = 16;
    s.root = 62;
    copy_scale(s, kMinor);
    // i VI VII i | i VI iv V | III VII i VI | iv VII III V ... (degrees: i=0, III=2, iv=3, V=4, VI=5, VII=6)
    s.chords = {0, 0, 5, 6,  0, 5, 3, 4,  2, 6, 0, 5,  3, 6, 2, 4,  5, 6, 0, 0};
    // Builds up in layers: two bars of pad and timpani, two with bass added, eight with melody and
    // drums, then eight where the arpeggio replaces the timpani. 4 + 8 + 8 matches the 20 chords.
    s.parts = repeat({{P_PAD | P_TIMP, P_PAD | P_TIMP, P_PAD | P_TIMP | P_BASS, P_PAD | P_TIMP | P_BASS},
                      fill(8, P_PAD | P_BASS | P_LEAD | P_DRUM | P_TIMP),
                      fill(8, P_PAD | P_BASS | P_LEAD | P_DRUM | P_ARP)});
    s.parts[4] |= P_CRASH;
    s.parts[12] |= P_CRASH;
    s.motif = {-1, -1, -1, -1, 0, 1, 0, 2, 3, 1, 3, 2, 0, 1, 3, 4, 0, 1, 2, 4};
    s.drumset = fill(20, 0);
    s.motifs = {
        {{{0, 6, 0}, {6, 2, 1}, {8, 4, 2}, {12, 2, 4}, {14, 2, 2}}},
        {{{0, 4, 4}, {4, 4, 2}, {8, 6, 0}, {14, 2, -1}}},
        {{{0, 3, 2}, {3, 1, 1}, {4, 4, 0}, {8, 8, 4}}},
        {{{0, 2, 0}, {2, 2, 2}, {4, 2, 4}, {6, 2, 7}, {8, 6, 4}, {14, 2, 2}}},
        {{{0, 12, 0}, {12, 4, 4}}},
    };
    s.drums = {{"x.......x.......", "....x.g.....x.xg", "x.x.x.x.x.x.x.x."}};
    s.bass = "R-.RR-.R5-.5O-5-";
    s.arp = "0.1.2.3.2.1.0.1.";
    s.lead = BRASS;
    // 0 leaves the melody at the root's own register; 12 lifts it an octave, as the tunes with
    // lower roots or brighter leads do.
    s.lead_octave = 0;
    s.swing = 0;
    s.seed = 1001;
    return s;
}

Song battlemenu_song() {
    // Tense planning music: steady pulse, suspended harmony in E minor.
    Song s{};
    s.file = "battlemenu.ogg";
    s.title = "War Room";
    s.bpm = 108;
    s.steps = 16;
    s.root = 64;
    copy_scale(s, kMinor);
    s.chords = {0, 0, 5, 5, 3, 3, 4, 4,  0, 0, 5, 5, 3, 6, 4, 4,  0, 5, 3, 4};
    s.parts = repeat({fill(4, P_BASS | P_ARP | P_PAD), fill(12, P_BASS | P_ARP | P_PAD | P_LEAD | P_DRUM),
                      fill(4, P_BASS | P_ARP | P_PAD | P_DRUM)});
    s.parts[4] |= P_CRASH;
    s.motif = {-1, -1, -1, -1, 0, 1, 0, 2, 0, 1, 3, 2, 0, 1, 3, 4, -1, -1, -1, -1};
    // The first four entries are placeholders, since those bars lack P_DRUM; the busier second
    // pattern comes in at bar 8.
    s.drumset = repeat({fill(8, 0), fill(8, 1), fill(4, 0)});
    s.motifs = {
        {{{0, 4, 4}, {4, 4, 3}, {8, 8, 2}}},
        {{{0, 2, 2}, {2, 2, 3}, {4, 4, 4}, {8, 8, 0}}},
        {{{0, 12, 1}, {12, 4, 0}}},
        {{{0, 4, 4}, {4, 2, 5}, {6, 2, 4}, {8, 8, 2}}},
        {{{0, 16, 0}}},
    };
    s.drums = {{"x.....x...x.....", "........x.......", "..x...x...x...x."},
               {"x.....x.x.x.....", "....x.......x...", "x.xxx.xxx.xxx.xx"}};
    s.bass = "R.RR.RR.R.RR.R5.";
    s.arp = "0.1.2.1.0.1.2.1.";
    s.lead = PULSE;
    s.lead_octave = 0;
    s.swing = 0;
    s.seed = 1002;
    return s;
}

Song crimson_song() {
    // Crimson: aggressive, fast Phrygian riffing in A with pounding drums.
    Song s{};
    s.file = "crimson.ogg";
    s.title = "Crimson Onslaught";
    s.bpm = 140;
    s.steps = 16;
    s.root = 57;
    copy_scale(s, kPhrygian);
    // In this scale chord 1 lies a single semitone above the tonic, note 58 against 57, which
    // gives the riff its tension.
    s.chords = {0, 0, 1, 0,  0, 0, 6, 1,  0, 5, 1, 0,  5, 6, 1, 1,  0, 0, 1, 0,  5, 6, 1, 0,
                0, 1, 0, 6};
    s.parts = repeat({fill(4, P_BASS | P_DRUM), fill(20, P_BASS | P_DRUM | P_LEAD | P_PAD),
                      fill(4, P_BASS | P_DRUM | P_ARP)});
    s.parts[4] |= P_CRASH;
    s.parts[12] |= P_CRASH;
    s.parts[20] |= P_CRASH;
    s.motif = {-1, -1, -1, -1, 0, 1, 0, 2, 3, 3, 4, 2, 0, 1, 0, 2, 3, 4, 3, 2, 0, 1, 4, 2,
               -1, -1, -1, -1};
    // The densest pattern, number 2, covers bars 12 to 15 and the last four bars, which have no
    // melody.
    s.drumset = repeat({fill(4, 0), fill(8, 1), fill(4, 2), fill(8, 1), fill(4, 2)});
    s.motifs = {
        {{{0, 2, 0}, {2, 2, 0}, {4, 2, 1}, {6, 2, 0}, {8, 4, 4}, {12, 4, 3}}},
        {{{0, 3, 2}, {3, 3, 1}, {6, 2, 0}, {8, 8, -1}}},
        {{{0, 2, 4}, {2, 2, 3}, {4, 2, 2}, {6, 2, 1}, {8, 8, 0}}},
        {{{0, 6, 7}, {6, 2, 6}, {8, 4, 5}, {12, 4, 4}}},
        {{{0, 2, 0}, {2, 2, 2}, {4, 2, 4}, {6, 2, 5}, {8, 2, 4}, {10, 2, 2}, {12, 4, 1}}},
    };
    s.drums = {{"x.x...x.x.x...x.", "................", "x.x.x.x.x.x.x.x."},
               {"x.x...x.x.x...x.", "....X.......X...", "x.x.x.x.x.x.x.x."},
               {"x.xxx.x.x.xxx.x.", "....X.......X.XX", "xxxxxxxxxxxxxxxx"}};
    s.bass = "RRR.RRR.R.RR5.O.";
    s.arp = "0123210.0123210.";
    s.lead = BRASS;
    s.lead_octave = 12;
    s.swing = 0;
    s.seed = 1003;
    return s;
}

Song cobalt_song() {
    // Cobalt: cool, measured, electronic Dorian arpeggios in C.
    Song s{};
    s.file = "cobalt.ogg";
    s.title = "Cobalt Protocol";
    s.bpm = 116;
    s.steps = 16;
    s.root = 60;
    copy_scale(s, kDorian);
    // The scale's raised sixth makes chord 3 major: degrees 3, 5 and 7 are 5, 9 and 12 semitones
    // above the root.
    s.chords = {0, 0, 3, 3,  0, 0, 6, 6,  5, 5, 3, 3,  0, 6, 3, 4,  0, 3, 6, 4,  5, 3, 0, 0};
    s.parts = repeat({fill(4, P_ARP | P_PAD), fill(16, P_ARP | P_PAD | P_BASS | P_LEAD | P_DRUM),
                      fill(4, P_ARP | P_PAD | P_BASS | P_DRUM)});
    s.motif = {-1, -1, -1, -1, 0, 1, 0, 2, 3, 1, 3, 2, 0, 1, 3, 4, 0, 1, 0, 4, -1, -1, -1, -1};
    s.drumset = repeat({fill(4, 0), fill(16, 1), fill(4, 0)});
    s.motifs = {
        {{{0, 3, 4}, {3, 3, 2}, {6, 2, 0}, {8, 6, 1}, {14, 2, 2}}},
        {{{0, 2, 4}, {2, 2, 5}, {4, 4, 4}, {10, 6, 2}}},
        {{{0, 8, 0}, {8, 3, 2}, {11, 3, 1}, {14, 2, -1}}},
        {{{0, 3, 7}, {3, 3, 6}, {6, 2, 4}, {8, 8, 2}}},
        {{{0, 16, 0}}},
    };
    s.drums = {{"x.......x.......", "................", "..x...x...x...x."},
               {"x.....x...x.....", "....x.......x...", "xxoxxxoxxxoxxxox"}};
    s.bass = "R..R..R.R..R.5.O";
    s.arp = "0120312031203120";
    // The bell timbre is also used for the arpeggio, so both layers share one colour.
    s.lead = BELL;
    s.lead_octave = 12;
    s.swing = 0;
    s.seed = 1004;
    return s;
}

Song pine_song() {
    // Pine: pastoral and brisk, a flute tune in G mixolydian with a lilt.
    Song s{};
    s.file = "pine.ogg";
    s.title = "Pinewood March";
    s.bpm = 104;
    // The step is still a quarter of a beat, so a bar is three beats, about 1.73 s at 104 bpm.
    // Drum strings and motif notes have to fit within 12 steps.
    s.steps = 12;  // 6/8: two groups of three eighths, counted in sixteenths
    s.root = 67;
    copy_scale(s, kMixolydian);
    s.chords = {0, 0, 3, 0,  6, 3, 0, 4,  0, 3, 6, 0,  3, 6, 4, 0,  5, 3, 6, 0,  0, 3, 4, 0,
                0, 6, 3, 0};
    s.parts = repeat({fill(4, P_ARP | P_BASS), fill(20, P_ARP | P_BASS | P_LEAD | P_DRUM | P_PAD),
                      fill(4, P_ARP | P_BASS | P_PAD)});
    s.motif = {-1, -1, -1, -1, 0, 1, 0, 2, 3, 1, 4, 2, 0, 1, 0, 2, 3, 4, 3, 2, 0, 1, 4, 5,
               -1, -1, -1, -1};
    s.drumset = fill(28, 0);
    s.motifs = {
        {{{0, 4, 0}, {4, 2, 1}, {6, 2, 2}, {8, 2, 1}, {10, 2, 0}}},
        {{{0, 2, 4}, {2, 2, 2}, {4, 2, 0}, {6, 6, 2}}},
        {{{0, 4, 2}, {4, 2, 1}, {6, 6, 0}}},
        {{{0, 2, 4}, {2, 2, 5}, {4, 2, 4}, {6, 2, 2}, {8, 4, 0}}},
        {{{0, 6, 4}, {6, 2, 2}, {8, 2, 1}, {10, 2, 0}}},
        {{{0, 12, 0}}},
    };
    s.drums = {{"x.....x.....", "......g.....", "x.x.x.x.x.x."}};
    s.bass = "R---5.R---5.";
    s.arp = "0.2.1.3.2.1.";
    s.lead = FLUTE;
    s.lead_octave = 0;
    s.swing = 0.1;
    s.seed = 1005;
    return s;
}

Song victory_song() {
    // Victory: a bright fanfare in C major that loops on the tonic.
    Song s{};
    s.file = "victory.ogg";
    s.title = "The Field Is Ours";
    s.bpm = 112;
    s.steps = 16;
    s.root = 60;
    copy_scale(s, kMajor);
    s.chords = {0, 3, 4, 0,  5, 3, 4, 4,  0, 3, 4, 0,  3, 4, 0, 0};
    // There is no intro here: the melody sounds in all 16 bars, and at the halfway point the
    // arpeggio takes over from the timpani.
    s.parts = repeat({fill(8, P_PAD | P_BASS | P_LEAD | P_DRUM | P_TIMP), fill(8, P_PAD | P_BASS | P_LEAD | P_DRUM | P_ARP)});
    s.parts[0] |= P_CRASH;
    s.parts[8] |= P_CRASH;
    s.motif = {0, 1, 2, 3, 0, 1, 2, 4, 5, 1, 2, 3, 1, 2, 3, 4};
    s.drumset = fill(16, 0);
    s.motifs = {
        {{{0, 3, 4}, {3, 1, 4}, {4, 4, 7}, {8, 4, 4}, {12, 4, 2}}},
        {{{0, 4, 2}, {4, 2, 4}, {6, 2, 2}, {8, 8, 0}}},
        {{{0, 2, 0}, {2, 2, 2}, {4, 2, 4}, {6, 2, 5}, {8, 8, 4}}},
        {{{0, 12, 0}, {12, 4, 4}}},
        {{{0, 8, 7}, {8, 8, 4}}},
        {{{0, 2, 7}, {2, 2, 6}, {4, 4, 4}, {8, 4, 2}, {12, 4, 4}}},
    };
    s.drums = {{"x.......x.x.....", "....x.......x..g", "x.x.x.x.x.x.x.x."}};
    s.bass = "R.R.5.R.R.O.5.R.";
    s.arp = "0.1.2.3.0.1.2.3.";
    s.lead = BRASS;
    s.lead_octave = 12;
    s.swing = 0;
    s.seed = 1006;
    return s;
}

// Builds every song anew on each call. The order is that of the track listing and also decides the
// stream serial in write_track.
std::vector<Song> all_songs() {
    return {title_song(), battlemenu_song(), crimson_song(), cobalt_song(), pine_song(), victory_song()};
}

// Both channels must have the same length, as the loop below counts by l alone. Returns false if
// opening, setup, a write or the final close fails; after a failed write a partial file stays at
// path.
bool encode_ogg(const std::string& path, const std::vector<float>& l, const std::vector<float>& r,
                const std::string& title, int serial) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Variable bitrate at quality 0.1, on a scale that goes up to 1.0.
    if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.1f) != 0) {
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_comment_add_tag(&vc, "ARTIST", "Quorvane audio generator");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet hdr, hdr_comm, hdr_code;
    vorbis_analysis_headerout(&vd, &vc, &hdr, &hdr_comm, &hdr_code);
    // The three headers must precede all audio, in this order. They are flushed below instead of
    // waiting for full pages, so that audio begins on a page of its own.
    ogg_stream_packetin(&os, &hdr);
    ogg_stream_packetin(&os, &hdr_comm);
    ogg_stream_packetin(&os, &hdr_code);
    ogg_page og;
    ogg_packet op;
    bool ok = true;
    auto write_page = [&](const ogg_page& pg) {
        // Once a write has failed, ok short-circuits the later ones, while encoding still runs to
        // its end so that the cleanup is reached normally.
        ok = ok && std::fwrite(pg.header, 1, pg.header_len, f) == static_cast<size_t>(pg.header_len);
        ok = ok && std::fwrite(pg.body, 1, pg.body_len, f) == static_cast<size_t>(pg.body_len);
    };
    while (ogg_stream_flush(&os, &og)) write_page(og);
    size_t pos = 0;
    const size_t chunk = 4096;
    bool eos = false;
    while (!eos) {
        size_t n = std::min(chunk, l.size() - pos);
        if (n == 0) {
            // A count of zero tells the encoder that the input has ended. It then releases its
            // last blocks, and the final page carries the end mark that stops the outer loop.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buf[0], l.data() + pos, n * sizeof(float));
            std::memcpy(buf[1], r.data() + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is requested here because the bitrate manager takes the block and hands
            // out packets through the flush call.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    write_page(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // fclose comes first so that the file is closed even when ok is already false. Its result
    // counts too, because buffered data may only fail to reach the disk at this point.
    return std::fclose(f) == 0 && ok;
}

double song_seconds(const Song& s) {
    // The same rounding as in render_song, so the listed length equals the rendered sample count.
    // The victory tune has 256 steps at 112 bpm, about 34.29 s.
    return static_cast<double>(std::llround(s.chords.size() * s.steps * (60.0 / s.bpm / 4.0) * kRate)) / kRate;
}

}  // namespace

std::vector<TrackInfo> track_list() {
    std::vector<TrackInfo> v;
    for (const Song& s : all_songs()) v.push_back({s.file, s.title, song_seconds(s)});
    return v;
}

// For an unknown name it returns false and leaves both vectors as they were; otherwise they are
// resized to exactly one loop.
bool render_track(const std::string& file, std::vector<float>& left, std::vector<float>& right) {
    for (const Song& s : all_songs()) {
        if (file == s.file) {
            render_song(s, left, right);
            return true;
        }
    }
    return false;
}

bool write_track(const std::string& file, const std::string& path) {
    std::vector<Song> songs = all_songs();
    for (size_t i = 0; i < songs.size(); ++i) {
        if (file != songs[i].file) continue;
        std::vector<float> l, r;
        render_song(songs[i], l, r);
        // The song's position gives each tune a different Ogg stream serial, the same on every run
        // as long as the order in all_songs is kept.
        return encode_ogg(path, l, r, songs[i].title, 0x51560100 + static_cast<int>(i));
    }
    // Reached only for an unknown name, before any file has been created.
    return false;
}

}  // namespace qvaudio
