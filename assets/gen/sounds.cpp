/*
 * Synthesises the game's six stereo sound effects from noise drawn from an Rng given a fixed seed
 * per sound, plus sine partials. Each maker fills both channels of a Sound from makeSound, laying
 * down continuous beds (filtered noise, pitched tones) and then short knock events, and calls
 * normalise once everything is summed. The track and turret sounds are built as loops: their tones
 * complete whole cycles within the buffer. The track and crackle sounds add events with
 * addWrapped. The shot, explosion and hemp sounds instead drop event samples that run past the
 * end, and finish with fadeOutTail.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"

namespace {

// A short event added into a looping buffer, wrapping round its end.
void addWrapped(std::vector<float>& buf, long start, const std::vector<float>& ev, double gain) {
    long n = static_cast<long>(buf.size());
    for (size_t i = 0; i < ev.size(); ++i) {
        // The double modulo keeps k inside the buffer for negative starts: start -30 with n = 100
        // gives (-30 % 100 + 100) % 100 = 70.
        long k = ((start + static_cast<long>(i)) % n + n) % n;
        buf[static_cast<size_t>(k)] += static_cast<float>(ev[i] * gain);
    }
}

// A metallic knock: noise through a resonant band-pass, with a fast decay.
std::vector<float> knock(Rng& rng, double rate, double freq, double q, double decaySeconds, double lengthSeconds) {
    // For example, 0.09 s at 11025 Hz gives 992 samples.
    size_t n = static_cast<size_t>(lengthSeconds * rate);
    std::vector<float> ev(n);
    Biquad bp = makeFilter(FilterType::BandPass, freq, q, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = i / rate;
        // Exponential decay multiplied by a linear ramp over the first 8 samples, so the event
        // does not start with a step.
        double env = std::exp(-t / decaySeconds) * std::min(1.0, t * rate / 8.0);
        ev[i] = static_cast<float>(bp.run(whiteNoise(rng)) * env);
    }
    return ev;
}

}  // namespace

Sound makeTrackSound() {
    // 61740 / 11025 = 5.6 s.
    const int rate = 11025, frames = 61740;  // 5.6 s
    Sound s = makeSound(2, rate, frames);
    Rng rng{1001};
    const double loop = static_cast<double>(frames) / rate;
    // engine: 35 Hz firing rhythm (196 cycles in the loop) with its harmonics
    const double f0 = 196 / loop;
    std::vector<float> rumbleL(frames), rumbleR(frames);
    for (int i = 0; i < frames; ++i) {
        rumbleL[i] = static_cast<float>(whiteNoise(rng));
        rumbleR[i] = static_cast<float>(whiteNoise(rng));
    }
    // The rumble noise is generated whole first and then low-passed at 110 Hz by filterLoop,
    // rather than sample by sample through run as in the one-shot sounds.
    filterLoop(rumbleL, makeFilter(FilterType::LowPass, 110, 0.9, rate));
    filterLoop(rumbleR, makeFilter(FilterType::LowPass, 110, 0.9, rate));
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        double ph = f0 * t;
        double engine = 0;
        for (int h = 1; h <= 8; ++h) engine += std::sin(kTwoPi * h * ph + h * 0.7) / h;
        // pulse ranges from 0.6 to 1.0. Cubing the raised sine keeps it low most of the cycle, so
        // the rumble swells briefly once per engine cycle.
        double pulse = 0.6 + 0.4 * std::pow(0.5 + 0.5 * std::sin(kTwoPi * ph), 3);
        // slow surge of the engine load, 2 cycles per loop
        double surge = 0.85 + 0.15 * std::sin(kTwoPi * 2 * t / loop);
        double common = 0.42 * engine * surge;
        s.channel[0][i] = static_cast<float>(common + 2.2 * rumbleL[i] * pulse);
        s.channel[1][i] = static_cast<float>(common + 2.2 * rumbleR[i] * pulse);
    }
    // the track links clanking on the sprockets: 60 per loop, uneven in strength
    for (int k = 0; k < 60; ++k) {
        // Clanks are spaced 61740 / 60 = 1029 samples apart with up to 40 samples of jitter. A
        // negative start for k = 0 is wrapped to the end by addWrapped.
        long start = static_cast<long>(k * static_cast<double>(frames) / 60 + rngRange(rng, -40, 40));
        // Gain ranges from 0.35 to 0.7, and every fourth clank gets 0.25 more.
        double g = 0.35 + 0.35 * rngUniform(rng) + (k % 4 == 0 ? 0.25 : 0);
        std::vector<float> ev = knock(rng, rate, rngRange(rng, 900, 1700), 6.0, 0.018, 0.09);
        addWrapped(s.channel[0], start, ev, g * rngRange(rng, 0.7, 1.0));
        // The right channel's clank is 6 samples later, about 0.5 ms, which widens the stereo
        // image.
        addWrapped(s.channel[1], start + 6, ev, g * rngRange(rng, 0.7, 1.0));
        // The low thud is identical and simultaneous in both channels, so it sits in the centre.
        std::vector<float> thud = knock(rng, rate, 180, 2.0, 0.03, 0.1);
        addWrapped(s.channel[0], start, thud, g * 0.8);
        addWrapped(s.channel[1], start, thud, g * 0.8);
    }
    // squeaks of the road wheels, twice per loop
    for (int k = 0; k < 2; ++k) {
        // The first squeak starts at 30% of the loop in the left channel, and the second at 80% in
        // the right (channel[k]).
        long start = static_cast<long>((0.3 + 0.5 * k) * frames);
        size_t n = static_cast<size_t>(0.25 * rate);
        std::vector<float> ev(n);
        double ph = 0;
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / n;
            // The phase is accumulated per sample, so the wobbling pitch (1050 to 1550 Hz) changes
            // without jumps.
            ph += (1300 + 250 * std::sin(t * 9)) / rate;
            ev[i] = static_cast<float>(std::sin(kTwoPi * ph) * std::sin(3.14159265 * t) * 0.12);
        }
        addWrapped(s.channel[k], start, ev, 1.0);
    }
    normalise(s.channel, 0.9);
    return s;
}

Sound makeShotSound() {
    const int rate = 22050, frames = 17640;  // 0.8 s
    Sound s = makeSound(2, rate, frames);
    Rng rng{2002};
    // Each channel gets a copy of the same filter, so left and right run through separate objects.
    Biquad bodyL = makeFilter(FilterType::LowPass, 700, 0.7, rate), bodyR = bodyL;
    Biquad tailL = makeFilter(FilterType::LowPass, 260, 0.7, rate), tailR = tailL;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        // The pitch falls from 132 Hz at t = 0 towards 42 Hz.
        double f = 42 + 90 * std::exp(-t / 0.05);  // the boom drops in pitch
        phase += f / rate;
        // A 2 ms linear ramp (44 samples at 22050 Hz) softens the onset of the boom.
        double boom = std::sin(kTwoPi * phase) * std::exp(-t / 0.16) * std::min(1.0, t / 0.002);
        double crack = std::exp(-t / 0.01);
        double body = std::exp(-t / 0.09);
        double tail = std::exp(-t / 0.3);
        // nC is shared by both channels and weighted most heavily, so the crack and body stay
        // centred, while nL and nR add width.
        double nL = whiteNoise(rng), nR = whiteNoise(rng), nC = whiteNoise(rng);
        double l = 0.9 * boom + 0.7 * crack * (0.7 * nC + 0.3 * nL) + 1.6 * body * bodyL.run(0.6 * nC + 0.4 * nL) +
                   1.8 * tail * tailL.run(nL);
        double r = 0.9 * boom + 0.7 * crack * (0.7 * nC + 0.3 * nR) + 1.6 * body * bodyR.run(0.6 * nC + 0.4 * nR) +
                   1.8 * tail * tailR.run(nR);
        s.channel[0][i] = static_cast<float>(l);
        s.channel[1][i] = static_cast<float>(r);
    }
    normalise(s.channel, 0.95);
    // rate / 10 is 2205 samples, the last 0.1 s.
    fadeOutTail(s.channel, rate / 10);
    return s;
}

Sound makeTurretSound() {
    // 35280 / 44100 = 0.8 s.
    const int rate = 44100, frames = 35280;  // 0.8 s: every frequency a multiple of 1.25 Hz
    Sound s = makeSound(2, rate, frames);
    Rng rng{3003};
    std::vector<float> hissL(frames), hissR(frames);
    for (int i = 0; i < frames; ++i) {
        hissL[i] = static_cast<float>(whiteNoise(rng));
        hissR[i] = static_cast<float>(whiteNoise(rng));
    }
    filterLoop(hissL, makeFilter(FilterType::BandPass, 2400, 1.5, rate));
    filterLoop(hissR, makeFilter(FilterType::BandPass, 2400, 1.5, rate));
    const double loop = static_cast<double>(frames) / rate;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        double motor = 0;
        // 96 / 0.8 = 120 Hz, so each harmonic completes whole cycles per loop.
        const double base = 96 / loop;  // 120 Hz hum of the motor
        for (int h = 1; h <= 6; ++h) motor += std::sin(kTwoPi * base * h * t + h) / (h * 1.5);
        // 776, 1552 and 2328 cycles per loop give 970, 1940 and 2910 Hz. The tick uses 32 / 0.8 =
        // 40 Hz and the wobble 4 / 0.8 = 5 Hz.
        double whine = 0.5 * std::sin(kTwoPi * (776 / loop) * t) + 0.3 * std::sin(kTwoPi * (1552 / loop) * t + 1) +
                       0.15 * std::sin(kTwoPi * (2328 / loop) * t + 2);
        // gear teeth ticking 40 times a second, a gentle wobble 5 times a second
        double tick = std::pow(0.5 + 0.5 * std::cos(kTwoPi * (32 / loop) * t), 16);
        double wobble = 1 + 0.12 * std::sin(kTwoPi * (4 / loop) * t);
        double common = (0.5 * motor + 0.45 * whine) * wobble;
        // The hiss has a constant 0.25 part plus a 1.05 part gated by the tick's narrow peaks,
        // since the 16th power leaves the raised cosine near 0 between teeth.
        s.channel[0][i] = static_cast<float>(common + 0.35 * tick * hissL[i] * 3 + 0.25 * hissL[i]);
        s.channel[1][i] = static_cast<float>(common + 0.35 * tick * hissR[i] * 3 + 0.25 * hissR[i]);
    }
    normalise(s.channel, 0.7);
    return s;
}

Sound makeExplosionSound() {
    // 35280 / 22050 = 1.6 s.
    const int rate = 22050, frames = 35280;  // 1.6 s
    Sound s = makeSound(2, rate, frames);
    Rng rng{4004};
    Biquad rumbleL = makeFilter(FilterType::LowPass, 160, 0.8, rate), rumbleR = rumbleL;
    Biquad midL = makeFilter(FilterType::LowPass, 1200, 0.7, rate), midR = midL;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        // The boom's pitch falls from 100 Hz towards 30 Hz.
        double f = 30 + 70 * std::exp(-t / 0.12);
        phase += f / rate;
        // The 4 ms ramp also multiplies the rumble roll, so both start together.
        double attack = std::min(1.0, t / 0.004);
        double boom = std::sin(kTwoPi * phase) * std::exp(-t / 0.4) * attack;
        double blast = std::exp(-t / 0.05);
        double roll = std::exp(-t / 0.55) * (1 + 0.3 * std::sin(kTwoPi * 3.1 * t));
        double nL = whiteNoise(rng), nR = whiteNoise(rng);
        s.channel[0][i] = static_cast<float>(0.8 * boom + 0.6 * blast * nL + 3.2 * roll * rumbleL.run(nL) * attack +
                                             1.2 * blast * midL.run(nL));
        s.channel[1][i] = static_cast<float>(0.8 * boom + 0.6 * blast * nR + 3.2 * roll * rumbleR.run(nR) * attack +
                                             1.2 * blast * midR.run(nR));
    }
    // debris and glass coming down
    for (int k = 0; k < 70; ++k) {
        // Start times fall between 0.08 and 1.28 s. The power of 1.6 crowds them early: a draw of
        // 0.5 gives 0.08 + 0.33 * 1.2 = 0.48 s.
        double t0 = 0.08 + std::pow(rngUniform(rng), 1.6) * 1.2;
        long start = static_cast<long>(t0 * rate);
        // Later debris is quieter, following the exp(-t0 / 0.6) decay.
        double g = 0.5 * std::exp(-t0 / 0.6) * rngRange(rng, 0.3, 1.0);
        // Every third piece is glass: high pitched, narrow band and doubled in gain.
        bool glass = k % 3 == 0;
        std::vector<float> ev = glass ? knock(rng, rate, rngRange(rng, 3500, 7000), 25.0, 0.02, 0.06)
                                      : knock(rng, rate, rngRange(rng, 400, 2000), 4.0, 0.01, 0.04);
        int ch = k % 2;
        // Samples past the end are dropped rather than wrapped, since this sound does not loop.
        for (size_t i = 0; i < ev.size() && start + static_cast<long>(i) < frames; ++i) {
            s.channel[ch][start + i] += static_cast<float>(ev[i] * g * (glass ? 2.0 : 1.0));
            s.channel[1 - ch][start + i] += static_cast<float>(ev[i] * g * 0.4);
        }
    }
    normalise(s.channel, 0.97);
    fadeOutTail(s.channel, rate / 5);
    return s;
}

Sound makeCrackleSound() {
    // 26460 / 44100 = 0.6 s.
    const int rate = 44100, frames = 26460;  // 0.6 s
    Sound s = makeSound(2, rate, frames);
    Rng rng{5005};
    // crunching under the tracks: a bed of crumpling noise
    std::vector<float> bedL(frames), bedR(frames);
    for (int i = 0; i < frames; ++i) {
        // A sixth power leaves most values near zero: 0.5 gives 0.016 and 0.9 gives 0.53. The same
        // mod is used in both channels, so bursts coincide.
        double mod = std::pow(rngUniform(rng), 6.0);  // sparse bursts
        bedL[i] = static_cast<float>(whiteNoise(rng) * mod);
        bedR[i] = static_cast<float>(whiteNoise(rng) * mod);
    }
    filterLoop(bedL, makeFilter(FilterType::BandPass, 1800, 0.8, rate));
    filterLoop(bedR, makeFilter(FilterType::BandPass, 1800, 0.8, rate));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i) s.channel[c][i] = (c ? bedR : bedL)[i] * 2.0f;
    // cracks of bending metal and breaking plastic, and a few creaks
    for (int k = 0; k < 46; ++k) {
        // Starts are drawn over the whole buffer, and addWrapped carries a crack that runs past
        // the end back to the start.
        long start = rngInt(rng, frames);
        double g = rngRange(rng, 0.2, 1.0);
        std::vector<float> ev = knock(rng, rate, rngRange(rng, 600, 5000), rngRange(rng, 2, 10), rngRange(rng, 0.002, 0.012), 0.05);
        double pan = rngUniform(rng);
        // With pan 0 the gains are 1 left and 0.4 right, and with pan 1 they are 0.4 left and 1
        // right.
        addWrapped(s.channel[0], start, ev, g * (1 - 0.6 * pan));
        addWrapped(s.channel[1], start, ev, g * (0.4 + 0.6 * pan));
    }
    for (int k = 0; k < 3; ++k) {
        // One creak near the start of each third of the buffer, plus up to 2000 samples of offset.
        long start = static_cast<long>(k * frames / 3 + rngInt(rng, 2000));
        size_t n = static_cast<size_t>(0.12 * rate);
        std::vector<float> ev(n);
        double ph = 0;
        double f = rngRange(rng, 300, 520);
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / n;
            // The pitch drops by 30% over the creak.
            ph += f * (1 - 0.3 * t) / rate;
            // The sawtooth runs from -1 to 1, from the fractional part of the phase.
            double saw = 2 * (ph - std::floor(ph)) - 1;
            // The gate opens once every four saw cycles, and the fourth power makes each opening
            // short, giving a rasp.
            double rasp = std::pow(0.5 + 0.5 * std::sin(kTwoPi * ph * 0.25), 4);
            ev[i] = static_cast<float>(saw * rasp * std::sin(3.14159265 * t) * 0.25);
        }
        addWrapped(s.channel[k % 2], start, ev, 1.0);
        addWrapped(s.channel[1 - k % 2], start, ev, 0.5);
    }
    normalise(s.channel, 0.85);
    return s;
}

Sound makeHempSound() {
    const int rate = 22050, frames = 57330;  // 2.6 s
    Sound s = makeSound(2, rate, frames);
    Rng rng{6006};
    // leaves swishing: band-passed noise shaped by many overlapping sweeps, dying away
    std::vector<double> swishL(frames, 0.0), swishR(frames, 0.0);
    for (int k = 0; k < 90; ++k) {
        // Sweeps start within 0.0 to 2.2 s, biased early by the 1.5 power, and later sweeps are
        // quieter through exp(-t0 / 1.1).
        double t0 = std::pow(rngUniform(rng), 1.5) * 2.2;
        double len = rngRange(rng, 0.05, 0.3);
        double g = rngRange(rng, 0.3, 1.0) * std::exp(-t0 / 1.1);
        double pan = rngUniform(rng);
        long a = static_cast<long>(t0 * rate), n = static_cast<long>(len * rate);
        for (long i = 0; i < n && a + i < frames; ++i) {
            // A half-sine window over each sweep's length. Sweeps reaching the end are cut off by
            // the bound on a + i.
            double w = std::sin(3.14159265 * i / n);
            swishL[a + i] += g * w * (1 - 0.6 * pan);
            swishR[a + i] += g * w * (0.4 + 0.6 * pan);
        }
    }
    Biquad hiL = makeFilter(FilterType::BandPass, 4200, 0.7, rate), hiR = hiL;
    Biquad loL = makeFilter(FilterType::BandPass, 1200, 0.9, rate), loR = loL;
    for (int i = 0; i < frames; ++i) {
        double nL = whiteNoise(rng), nR = whiteNoise(rng);
        // Noise through a bright 4200 Hz band plus 0.6 of a 1200 Hz band, scaled by the summed
        // sweep envelope.
        s.channel[0][i] = static_cast<float>(swishL[i] * (hiL.run(nL) + 0.6 * loL.run(nL)));
        s.channel[1][i] = static_cast<float>(swishR[i] * (hiR.run(nR) + 0.6 * loR.run(nR)));
    }
    // stalks snapping
    for (int k = 0; k < 16; ++k) {
        double t0 = 0.05 + std::pow(rngUniform(rng), 1.4) * 1.6;
        long start = static_cast<long>(t0 * rate);
        // A 6 ms decay makes each snap short and dry.
        std::vector<float> ev = knock(rng, rate, rngRange(rng, 700, 1600), 3.0, 0.006, 0.03);
        int ch = k % 2;
        double g = 0.25 * rngRange(rng, 0.4, 1.0);
        for (size_t i = 0; i < ev.size() && start + static_cast<long>(i) < frames; ++i) {
            s.channel[ch][start + i] += static_cast<float>(ev[i] * g);
            s.channel[1 - ch][start + i] += static_cast<float>(ev[i] * g * 0.5);
        }
    }
    normalise(s.channel, 0.9);
    // rate / 4 is 5512 samples, the last 0.25 s.
    fadeOutTail(s.channel, rate / 4);
    return s;
}
