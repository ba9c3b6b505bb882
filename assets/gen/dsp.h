// Small building blocks for the synthesised sounds.
#pragma once

#include <cmath>
#include <vector>

#include "rng.h"

constexpr double kTwoPi = 6.28318530717958647692;

inline double whiteNoise(Rng& r) { return rngUniform(r) * 2.0 - 1.0; }

// Second-order filter (RBJ cookbook).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

enum class FilterType { LowPass, HighPass, BandPass };

inline Biquad makeFilter(FilterType type, double freq, double q, double rate) {
    double w = kTwoPi * freq / rate, cw = std::cos(w), sw = std::sin(w), alpha = sw / (2 * q);
    double b0, b1, b2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    switch (type) {
        case FilterType::LowPass:
            b0 = (1 - cw) / 2;
            b1 = 1 - cw;
            b2 = (1 - cw) / 2;
            break;
        case FilterType::HighPass:
            b0 = (1 + cw) / 2;
            b1 = -(1 + cw);
            b2 = (1 + cw) / 2;
            break;
        default:
            b0 = alpha;
            b1 = 0;
            b2 = -alpha;
            break;
    }
    Biquad f;
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}

// Filters a looping buffer so that its end flows into its start: the filter runs
// over the loop once to settle, and the second pass is kept.
inline void filterLoop(std::vector<float>& buf, Biquad f) {
    for (float v : buf) f.run(v);
    for (float& v : buf) v = static_cast<float>(f.run(v));
}

inline void filterOnce(std::vector<float>& buf, Biquad f) {
    for (float& v : buf) v = static_cast<float>(f.run(v));
}

inline double peakOf(const std::vector<std::vector<float>>& chans) {
    double p = 0;
    for (const auto& c : chans)
        for (float v : c) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

inline void normalise(std::vector<std::vector<float>>& chans, double peak) {
    double p = peakOf(chans);
    if (p <= 0) return;
    for (auto& c : chans)
        for (float& v : c) v = static_cast<float>(v * peak / p);
}

// Fades the last `frames` samples of a one-shot down to silence.
inline void fadeOutTail(std::vector<std::vector<float>>& chans, size_t frames) {
    for (auto& c : chans) {
        size_t n = c.size();
        for (size_t i = 0; i < frames && i < n; ++i) {
            double g = static_cast<double>(i) / frames;
            c[n - 1 - i] = static_cast<float>(c[n - 1 - i] * g * g);
        }
    }
}
