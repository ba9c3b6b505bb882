/*
 * Draws scenery pictures procedurally from fixed seeds, so every run produces the same pixels: a
 * sixteen-frame explosion sheet, a crater, a hemp field standing or flattened, a repeating grass
 * tile with a meadow built from it, and a pointer. Shapes come from distances and angles to a
 * centre, roughened by value and fractal noise from rng.h and coloured with mix and scaled. The
 * explosion's fire and smoke, the crater and the field pass their colours through safeOnBlack or
 * safeOnWhite before storing them. Every explosion frame shares one debris list, and both field
 * variants take their plants from hempPlants.
 */
#include "scenery.h"

#include <algorithm>
#include <cmath>

#include "rng.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Clamps the position between a and b to 0..1, then eases it with 3t² - 2t³, so the curve is flat
// at both ends.
double smoothstep(double a, double b, double x) {
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Heat (0..1) to fire colour, from dark red embers to a white-yellow core.
Rgb fireColour(double h) {
    struct Stop {
        double h;
        Rgb c;
    };
    static const Stop stops[] = {
        {0.00, {92, 24, 12}},   {0.20, {170, 40, 14}},  {0.40, {232, 96, 20}},
        {0.60, {250, 160, 36}}, {0.80, {255, 220, 90}}, {1.00, {255, 250, 210}},
    };
    // A value between two stops is blended by how far along it sits: h = 0.5 is halfway between
    // the 0.40 and 0.60 stops, so mix gets 0.5.
    h = std::clamp(h, 0.0, 1.0);
    for (size_t i = 1; i < sizeof(stops) / sizeof(stops[0]); ++i)
        if (h <= stops[i].h) return mix(stops[i - 1].c, stops[i].c, (h - stops[i - 1].h) / (stops[i].h - stops[i - 1].h));
    return stops[5].c;
}

struct Particle {
    double x, y, vx, vy;
    double size;
    bool spark;
};

// Paints frame t (0..15) into the 150 by 100 cell at (fx, fy). Only pixels reached by smoke, fire
// or particles are written; the rest keep what the sheet already holds.
void explosionFrame(Image& sheet, int fx, int fy, int t, const std::vector<Particle>& debris) {
    const double cx = 75, cy = 56;
    const double T = t / 15.0;  // 0 .. 1 over the visible frames
    // fireball radius: grows fast, then the fire shrinks inside the spreading smoke
    const double fireR = 44.0 * (1 - std::exp(-(t + 1) / 2.2)) * (t < 8 ? 1.0 : std::max(0.0, 1 - (t - 8) / 5.5));
    // Worked numbers for fireR: at t=0 the growth factor is 1 - e^(-1/2.2) ≈ 0.37, a radius of
    // about 16, and by t=7 the radius is about 43. From t=8 a second factor falls by 1/5.5 per
    // frame and reaches 0 at t=14, after which the fire step is skipped. Heat starts clamped at 1
    // and reaches 0 near t=12.
    const double heat = std::clamp(1.15 - T * 1.45, 0.0, 1.0);
    const double smokeR = 22 + 34 * (1 - std::exp(-(t + 0.5) / 4.0));
    const double smokeRise = 8.0 * T;
    // There is no smoke in frames 0 and 1. Density is 0.25 at t=2 and 1 at t=5, then fades once T
    // passes 0.5 and is still about 0.07 at t=15.
    const double smokeDensity = t < 2 ? 0.0 : std::min(1.0, (t - 1) / 4.0) * (1 - smoothstep(0.5, 1.1, T));
    auto smokeNoise = [&](double sx, double sy) {
        return fractalNoise(sx / smokeR * 2.6 + 11, sy / smokeR * 2.6 + 5 + T * 0.9, 4, 501);
    };
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 150; ++x) {
            // Dividing dy by 0.8 flattens the fireball vertically. The smoke uses 0.62 and a
            // centre that rises by up to 8 pixels.
            double dx = x + 0.5 - cx, dy = (y + 0.5 - cy) / 0.8;
            double d = std::hypot(dx, dy);
            // nothing may reach the frame's edge
            double border = std::min({(x - 1) / 16.0, (148 - x) / 16.0, (y - 1) / 18.0, (98 - y) / 14.0, 1.0});
            // border is 1 well inside the frame and falls to 0 one pixel from an edge, so edgeCut
            // rises from 0 to 4 and pushes smoke and fire below their thresholds near the rim.
            // Away from the other edges, x=9 gives border 0.5 and edgeCut 2.
            double edgeCut = (1 - std::max(border, 0.0)) * 4.0;
            Rgb c = kBlack;
            bool set = false;
            // smoke first, fire over it
            if (smokeDensity > 0) {
                double sdx = dx, sdy = (y + 0.5 - (cy - smokeRise)) / 0.62;
                double sd = std::hypot(sdx, sdy) / smokeR;
                double n = smokeNoise(sdx, sdy);
                // Combines falloff from the centre, noise, missing density and the edge cut; only
                // values above 0.12 become smoke.
                double v = (1 - sd) * 1.6 + (n - 0.5) * 1.5 - (1 - smokeDensity) * 1.3 - edgeCut * (0.4 + 1.2 * n);
                if (v > 0.12) {
                    // billows lit from the upper left
                    double bump = smokeNoise(sdx - 2, sdy - 2) - smokeNoise(sdx + 2, sdy + 2);
                    double shade = std::clamp(0.45 + bump * 6.0 + 0.35 * (v - 0.12), 0.0, 1.0);
                    double g = 44 + 96 * shade;
                    c = rgbClamp(g * 1.06, g * 1.0, g * 0.9);
                    set = true;
                }
            }
            if (fireR > 1) {
                double n = fractalNoise(dx / fireR * 2.6 + 3, dy / fireR * 2.6 + 7, 4, 601 + t);
                double v = 1 - d / fireR + (n - 0.5) * 0.9 - edgeCut;
                if (v > 0) {
                    double h = (v * 1.3) * heat + 0.15 * heat;
                    // soot breaking through the cooling fire
                    double soot = fractalNoise(dx / 9.0 + 40, dy / 9.0 + t * 0.3, 3, 650);
                    // From t=5 the soot threshold rises by 0.05 per frame. Soot only fills pixels
                    // with no smoke, so wherever smoke was set it shows through the holes in the
                    // fire.
                    if (t >= 5 && soot < 0.28 + 0.05 * (t - 5)) {
                        if (!set) {
                            c = Rgb{70, 40, 30};
                            set = true;
                        }
                    } else if (h > 0.05 || !set) {
                        c = fireColour(h);
                        set = true;
                    }
                }
            }
            if (set) pixelAt(sheet, fx + x, fy + y) = safeOnBlack(c);
        }
    // sparks and debris flying out
    if (t >= 1 && t <= 11) {
        for (const Particle& p : debris) {
            double age = t;
            // Straight-line motion from the start offset plus a fall of 0.35·t²: with vy = -4, a
            // particle at t=4 is 10.4 pixels above its start.
            double px = cx + p.x + p.vx * age, py = cy + p.y + p.vy * age + 0.35 * age * age;
            // Sparks vanish after frame 8, while debris lasts to frame 11.
            if (p.spark && t > 8) continue;
            Rgb col = p.spark ? (t < 4 ? Rgb{255, 240, 150} : Rgb{250, 170, 50}) : Rgb{70, 60, 52};
            int s = static_cast<int>(p.size);
            for (int yy = 0; yy < s; ++yy)
                for (int xx = 0; xx < s; ++xx) {
                    int ix = static_cast<int>(px) + xx, iy = static_cast<int>(py) + yy;
                    // The 2-pixel margin keeps each square inside its own frame.
                    if (ix >= 2 && iy >= 2 && ix < 148 && iy < 98) pixelAt(sheet, fx + ix, fy + iy) = col;
                }
        }
    }
}

}  // namespace

Image makeExplosionSheet() {
    Image sheet = makeImage(800, 600, kBlack);
    // Angle and speed are drawn for every particle but a size only for debris, so changing which
    // indices are sparks shifts every later draw.
    Rng rng{20240601};
    std::vector<Particle> debris;
    for (int i = 0; i < 46; ++i) {
        double a = rngRange(rng, 0, 2 * kPi);
        double sp = rngRange(rng, 3.0, 7.5);
        // Indices 0, 3, …, 45 are debris, 16 of them; the other 30 are sparks.
        bool spark = i % 3 != 0;
        // Start offsets lie on an 8 by 6 ellipse. Vertical speed is scaled by 0.7 and shifted up
        // by 2.5, giving an upward bias before gravity takes over.
        debris.push_back({std::cos(a) * 8, std::sin(a) * 6, std::cos(a) * sp, std::sin(a) * sp * 0.7 - 2.5,
                          spark ? 2.0 : rngRange(rng, 2.0, 4.0), spark});
    }
    // Frame t sits at column t % 4 and row t / 4, so t = 5 lands at (150, 100).
    for (int t = 0; t < 16; ++t) explosionFrame(sheet, 150 * (t % 4), 100 * (t / 4), t, debris);
    return sheet;  // frame 16 at (600, 300) stays black
}

Image makeCrater() {
    Image img = makeImage(90, 60, kWhite);
    const double cx = 45, cy = 30;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x) {
            // Scaling by 40 and 27 makes d = 1 on an ellipse 40 by 27 pixels around the centre.
            double dx = (x + 0.5 - cx) / 40.0, dy = (y + 0.5 - cy) / 27.0;
            double a = std::atan2(dy, dx);
            double d = std::hypot(dx, dy);
            double edge = 0.86 + 0.16 * valueNoise(a * 2.5 + 10, 1.5, 16, 0, 31);  // ragged rim of thrown earth
            // atan2 returns negative angles for the upper half; these are shifted by 2π before the
            // noise is sampled.
            if (a < 0) edge = 0.86 + 0.16 * valueNoise((a + 2 * kPi) * 2.5 + 10, 1.5, 16, 0, 31);
            double n = valueNoise(x / 3.0, y / 3.0, 0, 0, 32);
            // edge lies in [0.86, 1.02), so the crater's outline wanders with the angle, and
            // pixels beyond it stay white.
            if (d > edge) continue;
            Rgb c;
            // Three rings by d: ejected earth beyond 0.72, the raised rim from 0.58, and the bowl
            // inside, whose depth runs from 0 at d=0.58 to 1 at the centre.
            if (d > 0.72) {
                c = mix(Rgb{112, 86, 58}, Rgb{140, 110, 74}, n);  // ejected earth
                if (valueNoise(x / 1.6, y / 1.6, 0, 0, 33) > 0.72) c = Rgb{90, 70, 48};
            } else if (d > 0.58) {
                // the rim: lit on its inner north side, shaded to the south
                c = dy < 0 ? Rgb{96, 74, 50} : Rgb{150, 120, 82};
            } else {
                double depth = 1 - d / 0.58;
                c = mix(Rgb{82, 62, 44}, Rgb{36, 30, 26}, depth * 0.9);
                if (n > 0.7) c = scaled(c, 0.8);
            }
            pixelAt(img, x, y) = safeOnWhite(c);
        }
    // scraps of the car: a few bits of white and blue sheet metal, a tyre
    const struct {
        int x, y, w, h;
        Rgb c;
    } scraps[] = {{30, 22, 3, 2, {210, 214, 220}}, {56, 34, 2, 2, {40, 84, 190}}, {48, 18, 2, 2, {120, 124, 130}},
                  {36, 36, 3, 2, {30, 30, 34}},   {61, 25, 2, 1, {200, 30, 30}}, {20, 31, 2, 2, {40, 84, 190}}};
    // The scraps are drawn last, so they cover the earth beneath them.
    for (const auto& s : scraps) fillRect(img, s.x, s.y, s.x + s.w, s.y + s.h, s.c);
    return img;
}

namespace {

struct Plant {
    double x, y;   // base on the ground
    double size;   // length of the longest leaflet
    double angle;  // turn of the leaves
    Rgb leaf;
};

// A 7 by 7 grid with odd rows shifted by 9 is reduced to the points inside |ex|^4 + |ey|^4 ≤ 1.
// The corner near (16, 30) gives about 0.92^4 + 0.9^4 ≈ 1.37 and is dropped. Position draws happen
// for every grid point, but size, angle and colour only for kept ones.
std::vector<Plant> hempPlants() {
    Rng rng{7321};
    std::vector<Plant> plants;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) {
            double x = 16 + i * 20.0 + (j % 2) * 9 + rngRange(rng, -3, 3);
            double y = 30 + j * 17.5 + rngRange(rng, -3, 3);
            // keep to a rounded square field
            double ex = (x - 75) / 64, ey = (y - 84) / 60;
            if (std::pow(std::fabs(ex), 4) + std::pow(std::fabs(ey), 4) > 1) continue;
            double g = rngRange(rng, 0, 1);
            plants.push_back({x, y, rngRange(rng, 15.0, 19.0), rngRange(rng, 0, kPi),
                              mix(Rgb{52, 122, 34}, Rgb{92, 158, 46}, g)});
        }
    return plants;
}

// One leaflet: a long, pointed blade from (x, y) along angle a, with a dark rim
// and a light midrib.
void drawLeaflet(Image& img, double x, double y, double a, double len, Rgb c, double squashY) {
    const double width = len * 0.15;
    const double ca = std::cos(a), sa = std::sin(a);
    int x0 = static_cast<int>(std::floor(x - len - 2)), x1 = static_cast<int>(std::ceil(x + len + 2));
    int y0 = static_cast<int>(std::floor(y - len - 2)), y1 = static_cast<int>(std::ceil(y + len + 2));
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            double dx = px + 0.5 - x, dy = (py + 0.5 - y) / squashY;
            // Rotates the offset into the blade's frame: t runs along it in units of len, and d
            // runs across it in pixels.
            double t = (dx * ca + dy * sa) / len;    // along the blade, 0..1
            double d = -dx * sa + dy * ca;           // across it
            // Nothing is drawn below t = 0.08 near the base or past the tip.
            if (t < 0.08 || t > 1) continue;
            // The half-width follows sin(π·t^0.8): zero at the tip t=1, and widest where t^0.8 =
            // 0.5, at t ≈ 0.42.
            double w = width * std::sin(kPi * std::pow(t, 0.8));
            double ad = std::fabs(d);
            // Pixels up to 0.7 outside w are kept, and those from w - 0.3 outward become the dark
            // rim, about a pixel wide.
            if (ad > w + 0.7) continue;
            Rgb col = c;
            if (ad > w - 0.3) col = scaled(c, 0.55);                    // rim
            else if (ad < 0.45 && t < 0.85) col = mix(c, Rgb{190, 220, 120}, 0.45);  // midrib
            else if (d < 0) col = scaled(c, 1.12);                       // lit half
            putPixel(img, px, py, safeOnWhite(col));
        }
}

// A palmate hemp leaf of seven leaflets, the middle one longest.
void drawLeaf(Image& img, double x, double y, double len, double dir, Rgb c, double squashY) {
    // Leaflets are drawn in pairs from the outside in, ending with the middle one, so each covers
    // the one before and the longest sits on top.
    const double spread[7] = {-1.5, 1.5, -1.0, 1.0, -0.5, 0.5, 0};
    const double scale[7] = {0.42, 0.42, 0.68, 0.68, 0.88, 0.88, 1.0};
    for (int k = 0; k < 7; ++k) drawLeaflet(img, x, y, dir + spread[k], len * scale[k], c, squashY);
}

}  // namespace

Image makeHempField(bool flattened) {
    Image img = makeImage(150, 150, kWhite);
    // Only the flattened branch uses rng.
    Rng rng{flattened ? 915u : 914u};
    // the soil of the field
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) {
            double ex = (x + 0.5 - 75) / 70, ey = (y + 0.5 - 78) / 68;
            double r = std::pow(std::fabs(ex), 4) + std::pow(std::fabs(ey), 4);
            // Noise pulls the edge of the superellipse inward by up to 0.15, roughening the
            // field's outline.
            if (r > 1 - 0.15 * valueNoise(x / 5.0, y / 5.0, 0, 0, 40)) continue;
            double n = valueNoise(x / 2.5, y / 2.5, 0, 0, 41);
            Rgb soil = mix(Rgb{84, 60, 36}, Rgb{112, 84, 52}, n);
            // Rows 3 and 4 of every 11 are darkened into furrows.
            if (y % 11 == 3 || y % 11 == 4) soil = scaled(soil, 0.82);  // furrows
            pixelAt(img, x, y) = safeOnWhite(soil);
        }
    std::vector<Plant> plants = hempPlants();
    if (!flattened) {
        // standing plants, back to front; higher leaves sit further up the screen
        for (const Plant& p : plants) {
            fillEllipse(img, p.x + 3, p.y + 1, p.size * 0.9, p.size * 0.5, safeOnWhite(Rgb{46, 56, 28}));  // shadow
            for (int layer = 0; layer < 3; ++layer) {
                // The three layers sit 2.8, 7.7 and 12.6 pixels above the base. They brighten by
                // factors 0.72, 0.88 and 1.04 and shrink to 1, 0.85 and 0.7 of the plant size, and
                // each is turned a further 0.9 rad.
                double ly = p.y - (4 + layer * 7) * 0.7;
                Rgb c = scaled(p.leaf, 0.72 + 0.16 * layer);
                int leaves = layer == 2 ? 2 : 3;
                for (int k = 0; k < leaves; ++k) {
                    double dir = p.angle + 2 * kPi * k / leaves + layer * 0.9;
                    drawLeaf(img, p.x, ly, p.size * (1.0 - 0.15 * layer), dir, c, 0.75);
                }
            }
            // the flowering top
            double ty = p.y - 19 * 0.7;
            fillEllipse(img, p.x, ty, 3.0, 2.4, safeOnWhite(Rgb{120, 160, 60}));
            fillEllipse(img, p.x - 0.8, ty - 0.8, 1.4, 1.1, safeOnWhite(Rgb{176, 200, 96}));
        }
    } else {
        // pressed flat: stalks lying in the direction of travel, leaves crushed along them
        for (const Plant& p : plants) {
            double dir = 0.35 + rngRange(rng, -0.3, 0.3);
            double len = p.size * 1.6;
            // the stalk lies across its root, so the field keeps its place
            double bx = p.x - std::cos(dir) * len * 0.5, by = p.y - std::sin(dir) * len * 0.35;
            // The stalk's vertical span uses 0.35 before and 0.7 after, so its midpoint is exactly
            // (p.x, p.y) and its slope is flattened by 0.7.
            double ex = bx + std::cos(dir) * len, ey = by + std::sin(dir) * len * 0.7;
            Rgb leaf = mix(p.leaf, Rgb{150, 140, 60}, 0.4);
            drawLine(img, bx, by, ex, ey, 2.0, safeOnWhite(Rgb{128, 124, 66}));
            for (int k = 0; k < 4; ++k) {
                double t = 0.25 + 0.22 * k;
                double lx = bx + (ex - bx) * t, ly = by + (ey - by) * t;
                double side = (k % 2 ? 1 : -1) * 0.8;
                drawLeaf(img, lx, ly, p.size * 0.7, dir + side, scaled(leaf, 0.8 + 0.06 * k), 0.6);
            }
        }
        // nothing lies beyond the edge of the field
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 150; ++x) {
                double ex = (x + 0.5 - 75) / 72, ey = (y + 0.5 - 78) / 70;
                // Anything drawn outside a slightly larger superellipse than the soil's is cleared
                // back to white.
                if (std::pow(std::fabs(ex), 4) + std::pow(std::fabs(ey), 4) > 1) pixelAt(img, x, y) = kWhite;
            }
        // tread marks across the field
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 150; ++x) {
                Rgb c = pixelAt(img, x, y);
                if (c == kWhite) continue;
                // along and across rotate the coordinates by about 0.35 rad, the mean stalk
                // direction. Adding 300 keeps the fmod arguments positive, since across reaches
                // about -51 at the top right. In every 64 pixels across, two 12-pixel bands are
                // darkened in 2-pixel stripes every 6 pixels along.
                double along = x * 0.94 + y * 0.34;
                double across = -x * 0.34 + y * 0.94;
                double band = std::fmod(across + 300.0, 64.0);
                bool tread = (band > 6 && band < 18) || (band > 40 && band < 52);
                if (tread && std::fmod(along + 300.0, 6.0) < 2.0) pixelAt(img, x, y) = safeOnWhite(scaled(c, 0.7));
            }
    }
    return img;
}

Image makeGrassTile() {
    const int W = 200, H = 100;
    Image img = makeImage(W, H, kBlack);
    // base colour from noise that repeats with the tile
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double n = 0, norm = 0, amp = 1;
            for (int o = 0; o < 4; ++o) {
                int px = 4 << o, py = 2 << o;  // lattice cells per tile, so the noise wraps
                // For o = 0, x spans lattice cells 0..4 across the 200 pixels, and cell 4 wraps to
                // cell 0, so column 199 blends toward the same values as column 0.
                n += amp * valueNoise(x * px / static_cast<double>(W), y * py / static_cast<double>(H), px, py, 50 + o);
                norm += amp;
                amp *= 0.55;
            }
            n /= norm;
            // Noise from 0.2 to 0.8 spans the two greens; values outside that range clamp to the
            // ends.
            pixelAt(img, x, y) = mix(Rgb{66, 122, 42}, Rgb{96, 152, 56}, std::clamp((n - 0.2) / 0.6, 0.0, 1.0));
        }
    // blades of grass, wrapping round the edges
    Rng rng{4242};
    for (int i = 0; i < 2200; ++i) {
        double x = rngRange(rng, 0, W), y = rngRange(rng, 0, H);
        double len = rngRange(rng, 2.5, 6.0);
        double a = -kPi / 2 + rngRange(rng, -0.5, 0.5);
        // Two blades in three are light.
        bool light = rngInt(rng, 3) != 0;
        // The colour is sampled at the blade's root from the image as it stands, so blades drawn
        // earlier tint later ones.
        Rgb base = pixelAt(img, static_cast<int>(x), static_cast<int>(y));
        Rgb c = light ? mix(base, Rgb{150, 196, 84}, rngRange(rng, 0.25, 0.6)) : scaled(base, rngRange(rng, 0.68, 0.82));
        // Steps of half a pixel give len*2+1 points, and wrapping each point keeps the tile
        // seamless.
        for (int s = 0; s <= static_cast<int>(len * 2); ++s) {
            double t = s / 2.0;
            int px = wrapInt(static_cast<int>(std::floor(x + std::cos(a) * t)), W);
            int py = wrapInt(static_cast<int>(std::floor(y + std::sin(a) * t)), H);
            pixelAt(img, px, py) = c;
        }
    }
    // a few tiny flowers
    const struct {
        int x, y;
        Rgb c;
    } flowers[] = {{37, 18, {236, 220, 90}}, {141, 63, {226, 226, 214}}, {88, 82, {236, 220, 90}}, {176, 27, {200, 150, 210}}};
    for (const auto& f : flowers) {
        // Each flower is a 2 by 2 square, wrapped like the blades.
        for (int k = 0; k < 4; ++k) pixelAt(img, wrapInt(f.x + (k % 2), W), wrapInt(f.y + k / 2, H)) = f.c;
    }
    return img;
}

Image makeMeadow(int w, int h) {
    Image tile = makeGrassTile();
    Image img = makeImage(w, h, kBlack);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixelAt(img, x, y) = pixelAt(tile, x % tile.w, y % tile.h);
    return img;
}

Image makePointer() {
    Image img = makeImage(21, 21, kWhite);
    // The cross hairs run the full width and height through the centre pixel (10, 10).
    for (int i = 0; i < 21; ++i) {
        pixelAt(img, i, 10) = kBlack;
        pixelAt(img, 10, i) = kBlack;
    }
    // three closed rings (midpoint circles) round the centre pixel
    for (int r : {3, 6, 9}) {
        // Walks one octant from (r, 0) and mirrors each point into all eight. For r = 3 it visits
        // (3,0), (3,1) and (2,2), stopping when y reaches 3 with x at 2.
        int x = r, y = 0, err = 1 - r;
        while (x >= y) {
            const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
            for (const auto& p : pts) pixelAt(img, 10 + p[0], 10 + p[1]) = kBlack;
            ++y;
            // A negative err keeps x for the next row; otherwise x steps inward and err is
            // corrected for both moves.
            if (err < 0) {
                err += 2 * y + 1;
            } else {
                --x;
                err += 2 * (y - x) + 1;
            }
        }
    }
    return img;
}
