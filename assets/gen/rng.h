// Deterministic random numbers and noise: the same source always gives the same bytes.
#pragma once

#include <cmath>
#include <cstdint>

struct Rng {
    uint64_t state;
};

// splitmix64
inline uint64_t rngNext(Rng& r) {
    uint64_t z = (r.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
inline double rngUniform(Rng& r) { return static_cast<double>(rngNext(r) >> 11) * (1.0 / 9007199254740992.0); }
inline double rngRange(Rng& r, double a, double b) { return a + (b - a) * rngUniform(r); }
inline int rngInt(Rng& r, int n) { return static_cast<int>(rngNext(r) % static_cast<uint64_t>(n)); }

// Hash of a lattice point, in [0, 1).
inline double latticeValue(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / 16777216.0;
}

inline int wrapInt(int v, int n) { return ((v % n) + n) % n; }

// Smooth value noise on a lattice that repeats every periodX by periodY cells
// (a period of 0 means no repetition). Result in [0, 1).
inline double valueNoise(double x, double y, int periodX, int periodY, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int a, int b) {
        if (periodX > 0) a = wrapInt(a, periodX);
        if (periodY > 0) b = wrapInt(b, periodY);
        return latticeValue(a, b, seed);
    };
    double v00 = at(ix, iy), v10 = at(ix + 1, iy), v01 = at(ix, iy + 1), v11 = at(ix + 1, iy + 1);
    double a = v00 + (v10 - v00) * tx, b = v01 + (v11 - v01) * tx;
    return a + (b - a) * ty;
}

// Sum of octaves of value noise, normalised to [0, 1).
inline double fractalNoise(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0, f = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * valueNoise(x * f, y * f, 0, 0, seed + 101u * i);
        norm += amp;
        amp *= 0.5;
        f *= 2;
    }
    return sum / norm;
}
