// Background music: an 80-bar piece in A minor at about 127 beats per minute, lead
// over bass, arpeggios and drums. Every note is mixed into the buffer modulo its
// length, so that the piece loops without a seam.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dsp.h"
#include "sounds.h"

namespace {

// The one sample rate used for note synthesis, drum envelopes, every filter and the output Sound.
constexpr int kRate = 16000;
// The loop length in samples. Mixer::add and the echo both wrap positions modulo this value.
constexpr int kSamples = 2424790;
// With 16 steps a bar, one sixteenth lasts kSamples / 1280 ≈ 1894.4 samples, so a beat of four
// steps lasts about 7577.5 samples, or 0.474 s.
constexpr int kBars = 80;
constexpr int kStepsPerBar = 16;
constexpr double kRmsDb = -21.5;  // the music's level, full scale 0 dB
constexpr double kKnee = 0.32;    // soft rounding of peaks from here...
constexpr double kPeak = 0.42;    // ...to at most this level (-7.5 dBFS)
constexpr float kAirLift = 0.5f;  // the band above 2 kHz, lifted by about 3.5 dB

enum class BassStyle { Pump, RootFifth, Quarter, Eighths };
enum class DrumStyle { IntroSoft, IntroFull, Rock, HalfTime, Build, None };

// One part of the song. chords needs one entry per bar, and the lead's token lengths must add up
// to bars × 16, or makeMusic aborts.
struct Section {
    int bars;
    std::vector<std::string> chords;  // one per bar
    std::string lead;                 // tokens "E5:2" (note and length in sixteenths) or "r:4"
    BassStyle bass;
    DrumStyle drums;
    bool arp;
    bool doubled;  // lead doubled an octave down
    bool crash;    // cymbal on the first beat
};

// Reads the letter as a pitch class, an optional '#' raising it, and the rest as the octave, then
// returns 12 × (octave + 1) + pc. For example, A4 gives 12 × 5 + 9 = 69 and G#5 gives 72 + 8 = 80.
// Only capitals A to G and sharps are understood.
int midiOf(const std::string& name) {
    static const int pcs[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int pc = pcs[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        ++pc;
        ++i;
    }
    int octave = std::atoi(name.c_str() + i);
    return 12 * (octave + 1) + pc;
}

struct Chord {
    int root;  // midi note in octave 2
    bool minor;
};

Chord chordOf(const std::string& name) {
    Chord c;
    // A trailing 'm' marks minor only when something precedes it.
    c.minor = name.size() > 1 && name.back() == 'm';
    std::string root = name.substr(0, name.size() - (c.minor ? 1 : 0));
    // The root is placed in octave 2, so Am gives A2 = 45 and C gives 36; any root above B2 (47)
    // is lowered an octave.
    c.root = midiOf(root + "2");
    if (c.root > midiOf("B2")) c.root -= 12;
    return c;
}

// Equal temperament with MIDI 69 at 440 Hz, so 81 gives 880 Hz.
double freqOf(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The A part's tune, played twice: plain, then fuller.
const char* const kTuneA =
    "E5:2 A5:2 E5:2 C5:2 A4:2 C5:2 E5:4 "
    "F5:2 E5:2 D5:2 C5:2 A4:4 C5:4 "
    "G5:2 E5:2 C5:2 E5:2 G5:4 E5:2 C5:2 "
    "D5:4 B4:2 G4:2 B4:2 D5:2 G5:4 "
    "A5:2 G5:2 E5:2 A5:2 C6:4 B5:2 A5:2 "
    "A5:2 F5:2 C5:2 F5:2 A5:4 G5:2 F5:2 "
    "E5:2 G#5:2 B5:2 G#5:2 E5:2 D5:2 B4:4 "
    "G#4:4 B4:4 E5:6 r:2 "
    "E5:2 A5:2 E5:2 C5:2 A4:2 C5:2 E5:4 "
    "F5:2 E5:2 D5:2 C5:2 A4:4 C5:4 "
    "G5:2 E5:2 C5:2 E5:2 G5:4 C6:4 "
    "B5:4 A5:2 G5:2 D5:4 B4:4 "
    "C5:2 F5:2 A5:2 C6:2 A5:4 F5:4 "
    "D5:2 G5:2 B5:2 D6:2 B5:4 G5:4 "
    "A5:8 E5:4 C5:4 "
    "A4:12 r:4";

const std::vector<Section>& song() {
    // Built once, on the first call. The section bar counts 4 + 16 + 16 + 16 + 16 + 8 + 4 add up
    // to kBars.
    static const std::vector<Section> s = {
        // intro: bass and drums
        {4, {"Am", "Am", "F", "E"}, "r:16 r:16 r:16 r:16", BassStyle::Eighths, DrumStyle::IntroSoft, false, false, false},
        // A
        {16,
         {"Am", "F", "C", "G", "Am", "F", "E", "E", "Am", "F", "C", "G", "F", "G", "Am", "Am"},
         kTuneA,
         BassStyle::Pump, DrumStyle::Rock, false, false, true},
        // B
        {16,
         {"Dm", "Dm", "Am", "Am", "Dm", "G", "C", "E", "Dm", "Dm", "Am", "Am", "F", "G", "E", "E"},
         "D5:3 F5:3 A5:2 r:2 A5:2 G5:2 F5:2 "
         "E5:3 F5:3 D5:6 r:4 "
         "C5:3 E5:3 A5:2 r:2 A5:2 B5:2 C6:2 "
         "B5:3 A5:3 E5:6 r:4 "
         "F5:2 F5:2 A5:2 D6:2 C6:2 A5:2 F5:4 "
         "G5:2 G5:2 B5:2 D6:2 C6:2 B5:2 G5:4 "
         "E5:2 G5:2 C6:2 E6:2 D6:2 C6:2 G5:4 "
         "B5:4 G#5:4 E5:4 D5:4 "
         "D5:3 F5:3 A5:2 r:2 A5:2 G5:2 F5:2 "
         "E5:3 F5:3 D5:6 r:4 "
         "C5:3 E5:3 A5:2 r:2 A5:2 B5:2 C6:2 "
         "B5:3 A5:3 E5:6 r:4 "
         "A5:2 C6:2 A5:2 F5:2 C5:4 F5:4 "
         "B5:2 D6:2 B5:2 G5:2 D5:4 G5:4 "
         "G#5:4 B5:4 E6:4 D6:4 "
         "B5:8 G#5:4 E5:4",
         BassStyle::Pump, DrumStyle::Rock, true, false, true},
        // A again, fuller
        {16,
         {"Am", "F", "C", "G", "Am", "F", "E", "E", "Am", "F", "C", "G", "F", "G", "Am", "Am"},
         kTuneA,
         BassStyle::Pump, DrumStyle::Rock, true, true, true},
        // C: the bright middle part
        {16,
         {"C", "G", "Am", "Em", "F", "C", "Dm", "G", "C", "G", "Am", "Em", "F", "G", "Am", "E"},
         "E5:6 D5:2 C5:4 G5:4 "
         "D5:6 E5:2 D5:4 B4:4 "
         "C5:6 B4:2 A4:4 E5:4 "
         "B4:12 r:4 "
         "A4:4 C5:4 F5:4 A5:4 "
         "G5:6 F5:2 E5:4 C5:4 "
         "F5:4 E5:4 D5:4 A4:4 "
         "B4:4 D5:4 G5:8 "
         "E5:6 D5:2 C5:4 G5:4 "
         "D5:6 E5:2 D5:4 B4:4 "
         "C6:6 B5:2 A5:4 E5:4 "
         "G5:6 F#5:2 E5:4 B4:4 "
         "A5:4 C6:4 F6:4 E6:2 D6:2 "
         "D6:4 B5:4 G5:4 B5:4 "
         "C6:8 A5:4 E5:4 "
         "G#5:4 B5:4 E6:8",
         BassStyle::RootFifth, DrumStyle::HalfTime, true, false, true},
        // breakdown and build-up
        {8,
         {"Am", "Am", "F", "F", "G", "G", "E", "E"},
         "r:16 r:16 r:16 r:16 "
         "G5:2 r:2 G5:2 r:2 D5:2 r:2 G5:4 "
         "B5:2 r:2 B5:2 r:2 G5:2 r:2 D6:4 "
         "E5:2 r:2 G#5:2 r:2 B5:2 r:2 E6:4 "
         "D6:2 B5:2 G#5:2 E5:2 D5:2 B4:2 G#4:4",
         BassStyle::Quarter, DrumStyle::Build, true, false, false},
        // turnaround back to the start
        {4, {"Am", "F", "G", "E"}, "A5:4 E5:4 C5:4 A4:4 F5:4 C5:4 A4:4 F4:4 G4:4 B4:4 D5:4 G5:4 B4:4 r:12",
         BassStyle::Pump, DrumStyle::IntroFull, false, false, true},
    };
    return s;
}

// Accumulates into a buffer one loop long. A note or drum that runs past the end wraps onto the
// first samples, and negative positions wrap to the end, so the loop has no seam.
struct Mixer {
    std::vector<float> buf = std::vector<float>(kSamples, 0.0f);
    double stepSamples = static_cast<double>(kSamples) / (kBars * kStepsPerBar);
    void add(long pos, double v) {
        long k = ((pos % kSamples) + kSamples) % kSamples;
        buf[static_cast<size_t>(k)] += static_cast<float>(v);
    }
};

// PolyBLEP correction for a jump at phase 0, where t is the phase and dt the phase step per
// sample. It is non-zero only within one sample on either side of the jump, where it rounds off
// the step to reduce aliasing.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Band-limited pulse wave.
double pulse(double phase, double dt, double duty) {
    // The rising edge at phase 0 is corrected by adding a blep. The falling edge at duty is
    // corrected by subtracting a blep evaluated at the phase shifted by duty and wrapped into [0,
    // 1).
    double v = phase < duty ? 1.0 : -1.0;
    v += polyBlep(phase, dt);
    double p2 = phase - duty;
    if (p2 < 0) p2 += 1;
    v -= polyBlep(p2, dt);
    return v;
}

enum class Voice { Lead, Double, Arp, Bass };

void playNote(Mixer& m, Voice voice, double startStep, double lengthSteps, double midi, double gain) {
    const double start = startStep * m.stepSamples;
    // The gate is a share of the written length: 70 % for the arpeggio, 80 % for the bass and 92 %
    // for the others. A 40 ms (640-sample) linear release follows, so arpeggio notes leave gaps
    // while lead notes nearly join.
    const double gate = lengthSteps * m.stepSamples * (voice == Voice::Arp ? 0.7 : (voice == Voice::Bass ? 0.8 : 0.92));
    const double release = 0.04 * kRate;
    const long n = static_cast<long>(gate + release);
    const double f = freqOf(midi);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        // A 4 ms (64-sample) linear attack keeps the note start from clicking.
        double env = std::min(1.0, i / (0.004 * kRate));
        if (i > gate) env *= 1 - (i - gate) / release;
        double fi = f;
        double v = 0;
        switch (voice) {
            case Voice::Lead:
                env *= 0.7 + 0.3 * std::exp(-t / 0.08);
                // Vibrato of ±0.2 semitone at 5.5 Hz begins 0.12 s into the note and fades in over
                // 0.2 s, so short notes stay steady.
                if (t > 0.12) fi *= std::pow(2.0, 0.2 / 12 * std::sin(kTwoPi * 5.5 * (t - 0.12)) * std::min(1.0, (t - 0.12) / 0.2));
                v = pulse(phase, fi / kRate, 0.25);
                break;
            case Voice::Double:
                env *= 0.7 + 0.3 * std::exp(-t / 0.08);
                v = pulse(phase, fi / kRate, 0.5);
                break;
            case Voice::Arp:
                env *= std::exp(-t / 0.07);
                v = pulse(phase, fi / kRate, 0.125);
                break;
            case Voice::Bass: {
                // Few fundamentals, many overtones: the bass line is heard through its
                // harmonics on speakers that cannot move air below 100 Hz.
                env *= 0.75 + 0.25 * std::exp(-t / 0.05);
                // A triangle built from the phase: 1 at phase 0 and -1 at phase 0.5.
                double tri = 4 * std::fabs(phase - 0.5) - 1;
                v = 0.35 * tri + 0.55 * pulse(phase, fi / kRate, 0.3);
                break;
            }
        }
        // The phase advances by the current frequency and wraps to [0, 1), so vibrato changes the
        // pitch without phase jumps.
        phase += fi / kRate;
        phase -= std::floor(phase);
        m.add(static_cast<long>(start) + i, v * env * gain);
    }
}

enum class Drum { Kick, Snare, Hat, OpenHat, Crash, Shaker };

// The filters are created anew on every call, so each hit starts from fresh filter state. All
// noise is drawn from the shared rng, so the order of the calls decides each hit's noise.
void playDrum(Mixer& m, Drum d, double step, double gain, Rng& rng) {
    const long start = static_cast<long>(step * m.stepSamples);
    double len = 0.2;
    switch (d) {
        case Drum::Kick: len = 0.2; break;
        case Drum::Snare: len = 0.22; break;
        case Drum::Hat: len = 0.05; break;
        case Drum::OpenHat: len = 0.16; break;
        case Drum::Crash: len = 1.4; break;
        case Drum::Shaker: len = 0.06; break;
    }
    const long n = static_cast<long>(len * kRate);
    Biquad snareBp = makeFilter(FilterType::BandPass, 1900, 0.7, kRate);
    Biquad hatHp = makeFilter(FilterType::HighPass, 5500, 0.7, kRate);
    Biquad crashHp = makeFilter(FilterType::HighPass, 3500, 0.6, kRate);
    Biquad clickBp = makeFilter(FilterType::BandPass, 2500, 0.8, kRate);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        // The last 10 ms (160 samples) fade linearly to zero so the cut at n samples does not
        // click.
        double fade = std::min(1.0, (n - i) / (0.01 * kRate));
        double v = 0;
        switch (d) {
            case Drum::Kick: {
                // A punchy kick with a beater click rather than a long sub boom.
                double f = 62 + 150 * std::exp(-t / 0.02);
                // The pitch falls from 212 Hz towards 62 Hz with a 20 ms time constant; the phase
                // integrates the changing frequency.
                phase += f / kRate;
                v = std::sin(kTwoPi * phase) * std::exp(-t / 0.06) +
                    2.0 * clickBp.run(whiteNoise(rng)) * std::min(1.0, t / 0.0015) * std::exp(-t / 0.006);
                break;
            }
            case Drum::Snare: {
                phase += 190.0 / kRate;
                v = 0.9 * snareBp.run(whiteNoise(rng)) * 2.2 * std::exp(-t / 0.07) +
                    0.45 * std::sin(kTwoPi * phase) * std::exp(-t / 0.035);
                break;
            }
            case Drum::Hat:
                v = hatHp.run(whiteNoise(rng)) * std::exp(-t / 0.014);
                break;
            case Drum::OpenHat:
                v = hatHp.run(whiteNoise(rng)) * std::exp(-t / 0.06);
                break;
            case Drum::Crash:
                v = crashHp.run(whiteNoise(rng)) * std::exp(-t / 0.45);
                break;
            case Drum::Shaker:
                v = hatHp.run(whiteNoise(rng)) * std::min(1.0, t / 0.01) * std::exp(-t / 0.02);
                break;
        }
        m.add(start + i, v * gain * fade);
    }
}

// Splits on whitespace into (name, length) pairs: "E5:2" becomes ("E5", 2) and "r:4" becomes ("r",
// 4).
std::vector<std::pair<std::string, int>> parseTokens(const std::string& text) {
    std::vector<std::pair<std::string, int>> out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        size_t colon = tok.find(':');
        out.emplace_back(tok.substr(0, colon), std::atoi(tok.c_str() + colon + 1));
    }
    return out;
}

}  // namespace

Sound makeMusic() {
    // The lead has its own mixer so that the echo is applied to the lead alone.
    Mixer lead, band;
    // The constant seed gives the same drum noise on every run.
    Rng rng{7007};
    int barBase = 0;
    for (const Section& sec : song()) {
        // melody
        double step = barBase * kStepsPerBar;
        // total counts the section's sixteenths; rests only advance step and total.
        int total = 0;
        for (const auto& [note, len] : parseTokens(sec.lead)) {
            if (note != "r") {
                int midi = midiOf(note);
                playNote(lead, Voice::Lead, step, len, midi, 0.24);
                // The octave-down double goes into the band mixer, so it gets no echo.
                if (sec.doubled) playNote(band, Voice::Double, step, len, midi - 12, 0.09);
            }
            step += len;
            total += len;
        }
        // A melody that does not fill its section exactly would shift everything after it, so the
        // generator aborts.
        if (total != sec.bars * kStepsPerBar) {
            std::fprintf(stderr, "music: a section's melody has %d sixteenths, not %d\n", total, sec.bars * kStepsPerBar);
            std::abort();
        }
        for (int b = 0; b < sec.bars; ++b) {
            const int bar = barBase + b;
            const double s0 = bar * kStepsPerBar;
            const Chord c = chordOf(sec.chords[b]);
            const int third = c.minor ? 3 : 4;
            // bass
            switch (sec.bass) {
                case BassStyle::Pump:
                    // Eighths alternating root and octave; for Am that is 45, 57, 45, 57, and so
                    // on.
                    for (int k = 0; k < 8; ++k) playNote(band, Voice::Bass, s0 + 2 * k, 2, c.root + (k % 2 ? 12 : 0), 0.3);
                    break;
                case BassStyle::RootFifth:
                    for (int k = 0; k < 8; ++k) {
                        // Offsets in semitones from the root: 7 is the fifth and 12 the octave.
                        static const int pattern[8] = {0, 0, 7, 0, 12, 7, 0, 7};
                        playNote(band, Voice::Bass, s0 + 2 * k, 2, c.root + pattern[k], 0.3);
                    }
                    break;
                case BassStyle::Quarter:
                    // Quarter notes on the root, a little louder than the eighth-note styles.
                    for (int k = 0; k < 4; ++k) playNote(band, Voice::Bass, s0 + 4 * k, 4, c.root, 0.32);
                    break;
                case BassStyle::Eighths:
                    for (int k = 0; k < 8; ++k) playNote(band, Voice::Bass, s0 + 2 * k, 2, c.root, 0.3);
                    break;
            }
            // arpeggio of the chord in sixteenths
            if (sec.arp) {
                // Adding 24 puts the arpeggio two octaves above the root, so Am starts at 69. The
                // figure climbs root, third, fifth, octave, octave plus fifth, then falls back,
                // and is played twice per bar.
                const int tones[8] = {0, third, 7, 12, 7 + 12, 12, 7, third};
                for (int k = 0; k < 16; ++k) playNote(band, Voice::Arp, s0 + k, 1, c.root + 24 + tones[k % 8], 0.075);
            }
            // drums
            if (sec.crash && b == 0) playDrum(band, Drum::Crash, s0, 0.2, rng);
            // Drum positions are steps 0..15 within the bar; the even steps are the eighths.
            switch (sec.drums) {
                case DrumStyle::IntroSoft:
                    for (int k = 0; k < 16; k += 2) playDrum(band, Drum::Hat, s0 + k, 0.18, rng);
                    playDrum(band, Drum::Kick, s0, 0.6, rng);
                    playDrum(band, Drum::Kick, s0 + 8, 0.6, rng);
                    if (b >= 2) {
                        playDrum(band, Drum::Snare, s0 + 4, 0.35, rng);
                        playDrum(band, Drum::Snare, s0 + 12, 0.35, rng);
                    }
                    // The fourth intro bar ends with three snares whose gain rises 0.38, 0.39,
                    // 0.40, from 0.25 + 0.04 × k / 4 for k = 13..15.
                    if (b == 3)
                        for (int k = 13; k < 16; ++k) playDrum(band, Drum::Snare, s0 + k, 0.25 + 0.04 * k / 4, rng);
                    break;
                case DrumStyle::IntroFull:
                case DrumStyle::Rock:
                    // Hats on the eighths with an open hat on step 14, and shakers on the off
                    // sixteenths.
                    for (int k = 0; k < 16; k += 2) playDrum(band, k == 14 ? Drum::OpenHat : Drum::Hat, s0 + k, 0.2, rng);
                    for (int k = 1; k < 16; k += 2) playDrum(band, Drum::Shaker, s0 + k, 0.1, rng);
                    playDrum(band, Drum::Kick, s0, 0.65, rng);
                    playDrum(band, Drum::Kick, s0 + 8, 0.65, rng);
                    // An extra, softer kick on step 10, halfway through the third beat.
                    playDrum(band, Drum::Kick, s0 + 10, 0.5, rng);
                    playDrum(band, Drum::Snare, s0 + 4, 0.4, rng);
                    playDrum(band, Drum::Snare, s0 + 12, 0.4, rng);
                    // The last bar of each Rock or IntroFull section ends with a snare fill on
                    // steps 13 to 15.
                    if (b == sec.bars - 1)
                        for (int k = 13; k < 16; ++k) playDrum(band, Drum::Snare, s0 + k, 0.3, rng);
                    break;
                case DrumStyle::HalfTime:
                    for (int k = 0; k < 16; k += 2) playDrum(band, Drum::Hat, s0 + k, 0.18, rng);
                    for (int k = 1; k < 16; k += 2) playDrum(band, Drum::Shaker, s0 + k, 0.08, rng);
                    playDrum(band, Drum::Kick, s0, 0.65, rng);
                    playDrum(band, Drum::Kick, s0 + 10, 0.55, rng);
                    playDrum(band, Drum::Snare, s0 + 8, 0.42, rng);
                    break;
                case DrumStyle::Build:
                    // Kicks on the quarters start in the build's fifth bar. Snares come in on the
                    // eighths in bar 7 and the sixteenths in bar 8, with the gain rising from 0.12
                    // to about 0.36 (for b = 7 and k = 15: 0.12 + 0.25 × 1.9375 / 2). Quiet
                    // off-beat hats play only in the first four bars.
                    if (b >= 4)
                        for (int k = 0; k < 16; k += 4) playDrum(band, Drum::Kick, s0 + k, 0.6, rng);
                    if (b >= 6)
                        for (int k = 0; k < 16; k += (b == 7 ? 1 : 2))
                            playDrum(band, Drum::Snare, s0 + k, 0.12 + 0.25 * (b - 6 + k / 16.0) / 2, rng);
                    if (b < 4)
                        for (int k = 2; k < 16; k += 4) playDrum(band, Drum::Hat, s0 + k, 0.1, rng);
                    break;
                case DrumStyle::None:
                    break;
            }
        }
        barBase += sec.bars;
    }
    // The sections' bars must total kBars, or the step positions would not match the loop length.
    if (barBase != kBars) {
        std::fprintf(stderr, "music: %d bars, not %d\n", barBase, kBars);
        std::abort();
    }

    // an echo on the lead (a dotted eighth), wrapped round the loop until it settles
    const long delay = static_cast<long>(3 * lead.stepSamples);
    // The feedback echo is built by iteration. Each pass feeds the previous result back at 0.3,
    // delayed by 3 sixteenths (about 5683 samples). After 10 passes the next repeat would be
    // 0.3^10 ≈ 6e-6 and is negligible. The wrapped index lets echoes from the end of the loop fall
    // on its start.
    std::vector<float> wet = lead.buf;
    for (int pass = 0; pass < 10; ++pass) {
        std::vector<float> next(kSamples);
        for (long i = 0; i < kSamples; ++i)
            next[i] = lead.buf[i] + 0.3f * wet[((i - delay) % kSamples + kSamples) % kSamples];
        wet.swap(next);
    }

    Sound s = makeSound(1, kRate, kSamples);
    std::vector<float>& out = s.channel[0];
    // wet - lead leaves only the echoes, so the dry lead enters at 0.75 and its echoes at 0.35.
    for (long i = 0; i < kSamples; ++i) out[i] = band.buf[i] + 0.75f * lead.buf[i] + 0.35f * (wet[i] - lead.buf[i]);

    // Mastered for small speakers: no DC and little below 100 Hz (a high-pass), a lift
    // above 2 kHz (the high band added back on top), nothing near the top of the band.
    filterLoop(out, makeFilter(FilterType::HighPass, 85, 0.7, kRate));
    // A copy high-passed at 2.2 kHz is added back at kAirLift, so that band reaches 1.5 times its
    // level: 20·log10(1.5) ≈ 3.5 dB.
    std::vector<float> air = out;
    filterLoop(air, makeFilter(FilterType::HighPass, 2200, 0.7, kRate));
    for (long i = 0; i < kSamples; ++i) out[i] += kAirLift * air[i];
    // Low-pass at 6.5 kHz, below the 8 kHz limit of this sample rate.
    filterLoop(out, makeFilter(FilterType::LowPass, 6500, 0.7, kRate));
    // The mean is removed after all filtering, so the output ends with no DC offset.
    double mean = 0;
    for (float v : out) mean += v;
    mean /= kSamples;
    for (float& v : out) v = static_cast<float>(v - mean);

    // The level: the music sits well below the shots and explosions. Scaled to its RMS
    // level, then the few loudest moments are rounded off softly below the peak level.
    double power = 0;
    // The gain brings the RMS to 10^(-21.5/20) ≈ 0.084 of full scale.
    for (float v : out) power += static_cast<double>(v) * v;
    const double gain = std::pow(10.0, kRmsDb / 20) / std::sqrt(power / kSamples);
    for (float& v : out) {
        const double x = v * gain, a = std::fabs(x);
        // Magnitudes up to kKnee pass unchanged. Above it, the tanh curve starts with slope 1 and
        // approaches kPeak without reaching it; for example, a = 0.42 becomes 0.32 + 0.1 × tanh(1)
        // ≈ 0.396. The sign is restored afterwards.
        const double y = a <= kKnee ? a : kKnee + (kPeak - kKnee) * std::tanh((a - kKnee) / (kPeak - kKnee));
        v = static_cast<float>(x < 0 ? -y : y);
    }
    return s;
}
