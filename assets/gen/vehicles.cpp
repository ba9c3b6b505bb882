/*
 * Builds the vehicle sprite sheets by ray casting models made of extruded convex footprints. The
 * footprint builders return counter-clockwise convex polygons. renderModel turns each polygon into
 * inward half-planes and clips one ray per pixel against every part's edges and height range. It
 * keeps the highest hit, asks the model's shade function for a colour (top or side face, with the
 * face's screen normal), then darkens the silhouette outline and the shadows under raised edges.
 * The sheet builders render sixteen headings into a 4 by 4 grid of frames. makeFlatCarSheet reuses
 * the car's origin and masks against the car sheet, so it needs makeCarSheet's output first.
 */
#include "vehicles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "rng.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One half-plane of a part's footprint: a ground point p lies inside when (p − a)·n ≥ 0, the test
// renderModel uses to clip each ray.
struct Edge {
    double au, av;  // a point on the edge
    double nu, nv;  // inward normal
};

// The last vertex wraps back to the first. Edges shorter than 1e-9, such as repeated points, are
// skipped so the normal never divides by zero. The left-hand normal points inward only for
// counter-clockwise polygons.
std::vector<Edge> edgesOf(const std::vector<Vec2>& poly) {
    std::vector<Edge> edges;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2& a = poly[i];
        const Vec2& b = poly[(i + 1) % poly.size()];
        double du = b.u - a.u, dv = b.v - a.v;
        double len = std::sqrt(du * du + dv * dv);
        if (len < 1e-9) continue;
        edges.push_back(Edge{a.u, a.v, -dv / len, du / len});  // left of a counter-clockwise edge
    }
    return edges;
}

// Shoelace formula, positive for counter-clockwise order in (u, v); e.g. (0,0),(1,0),(1,1),(0,1)
// gives 1.
double signedArea(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& q = p[i];
        const Vec2& r = p[(i + 1) % p.size()];
        a += q.u * r.v - r.u * q.v;
    }
    return a / 2;
}

Rgb lit(Rgb base, double f) { return scaled(base, f); }

// Light for a side face: brighter towards the west, darker towards the east.
double sideLight(double nx, double ny) {
    (void)ny;
    // Runs from 0.82 for a face whose normal points due west (nx = −1) to 0.50 due east (nx = 1),
    // with 0.66 for faces looking north or south.
    return 0.66 - 0.16 * nx;
}

// Two octaves of value noise: a coarse 13-pixel scale weighted 0.7 and a fine 5-pixel scale
// weighted 0.3, on different seeds.
double camo(double u, double v, uint32_t seed) {
    return valueNoise(u / 13.0, v / 13.0, 0, 0, seed) * 0.7 + valueNoise(u / 5.0, v / 5.0, 0, 0, seed + 7) * 0.3;
}

// ---------------------------------------------------------------- tank

enum TankMaterial {
    kTrack,
    kHullLower,
    kHull,
    kTurret,
    kMantlet,
    kBarrel,
    kMuzzle,
    kCupola,
    kHatch,
    kBustle,
    kExhaust,
};

const Rgb kSand{200, 174, 110};
const Rgb kSandShadow{150, 128, 80};
const Rgb kOlive{128, 122, 70};

Rgb camoSand(double u, double v, uint32_t seed) {
    // Above 0.6 the patch turns olive; a fine noise then scales brightness from 0.94 upward by up
    // to 0.08 times its value, as grit.
    double c = camo(u, v, seed);
    Rgb base = c > 0.6 ? kOlive : kSand;
    double grit = 0.94 + 0.08 * valueNoise(u / 2.2, v / 2.2, 0, 0, seed + 3);
    return lit(base, grit);
}

Rgb trackShade(bool top, double u, double v, double z, double nx, double ny) {
    // Position within a 6-pixel link repeat. The +200 keeps the fmod argument positive over the
    // tracks' u range of −72 to 72, so it never returns negatives.
    double link = std::fmod(u + 200.0, 6.0);
    if (top) {
        if (link < 1.6) return Rgb{40, 38, 35};
        // Guide horns sit within 1.2 of |v| = 37, the middle of the 29-to-45 track band.
        double centre = std::fabs(std::fabs(v) - 37.0);
        if (centre < 1.2 && link > 2.5 && link < 4.5) return Rgb{120, 116, 106};  // guide horns
        return Rgb{80, 76, 69};
    }
    // A side hit with no normal gets a flat dark colour.
    if (std::fabs(nx) + std::fabs(ny) < 1e-6) return Rgb{50, 48, 44};
    // side of the track: road wheels showing between the links
    double f = sideLight(nx, ny);
    // Seven road wheels centred at u = 18k (−54 to 54), 4.5 above the ground: the hub lies within
    // 2.2, the tyre within 4.2. E.g. u = 19, z = 7 gives d² = 1 + 6.25 = 7.25, between 4.84 and
    // 17.64, so tyre.
    for (int k = -3; k <= 3; ++k) {
        double du = u - 18.0 * k, dz = z - 4.5;
        double d2 = du * du + dz * dz;
        if (d2 < 2.2 * 2.2) return lit(Rgb{70, 68, 62}, f * 1.2);
        if (d2 < 4.2 * 4.2) return lit(Rgb{128, 122, 108}, f * 1.2);
    }
    if (link < 1.6) return lit(Rgb{40, 38, 35}, f);
    return lit(Rgb{66, 63, 58}, f * 1.2);
}

// Tests run in order and the first match wins: corner lights, the front plate past u = 48 with a
// 1.5-pixel dark ridge, the round driver's hatch, grille slats every 3.5 pixels, then stowage
// along the sides.
Rgb hullTop(double u, double v) {
    Rgb c = camoSand(u, v, 11);
    double av = std::fabs(v);
    if (u > 62 && av > 26 && av < 33) return Rgb{236, 226, 170};   // headlights
    if (u < -68 && av > 26 && av < 33) return Rgb{190, 40, 30};    // tail lights
    if (u > 48) {
        if (u < 49.5) return lit(c, 0.75);                           // edge of the front plate
        c = lit(c, 1.08);
    }
    double dh = std::hypot(u - 53, v + 19);  // driver's hatch
    // The ring between radius 5 and 6.5 is the hatch rim; the inside is shaded 0.92.
    if (dh < 6.5) return dh > 5 ? lit(c, 0.6) : lit(c, 0.92);
    if (u < -40 && u > -66 && av > 4 && av < 30) {                  // engine grilles
        if (std::fmod(u + 200.0, 3.5) < 1.4) return Rgb{88, 78, 56};
        return lit(c, 0.9);
    }
    if (av > 33 && u > -30 && u < 30) return lit(c, 0.82);         // stowage along the edge
    return c;
}

// Shade function for both tank models. Material values outside the enumeration fall through to
// plain sand.
Rgb tankShade(int material, bool top, double u, double v, double z, double nx, double ny) {
    double f = top ? 1.0 : sideLight(nx, ny);
    switch (material) {
        case kTrack:
            return trackShade(top, u, v, z, nx, ny);
        case kHullLower:
            return lit(kSandShadow, f * 0.8);
        case kHull:
            // On a wall parallel to u, v is constant, so v + z lets the camouflage vary with
            // height instead of running in vertical stripes.
            if (!top) return lit(camoSand(u, v + z, 11), f * 0.85);
            return hullTop(u, v);
        case kTurret: {
            if (!top) return lit(camoSand(u, v + z, 23), f * 0.85);
            Rgb c = camoSand(u, v, 23);
            // Sight centred at (14, −12): dark glass within radius 3, inside a darker 8 by 9 box.
            double dp = std::hypot(u - 14, v + 12);                  // gunner's sight
            if (dp < 3) return Rgb{60, 70, 80};
            if (std::fabs(u - 14) < 4 && std::fabs(v + 12) < 4.5) return lit(c, 0.7);
            return c;
        }
        case kMantlet:
            return lit(Rgb{170, 148, 94}, top ? 1.0 : f);
        case kBarrel: {
            // Fakes a cylinder across the barrel's 6.4-pixel width. t runs from −1 at v = −3.2 to
            // 1 at v = 3.2, giving light 1.12 on the centreline, 0.74 at the left edge and 0.50 at
            // the right.
            double t = std::clamp(v / 3.2, -1.0, 1.0);
            double g = 0.62 + 0.5 * std::sqrt(1 - t * t) - 0.12 * t;
            if (!top) g = f;
            return lit(Rgb{176, 154, 100}, g);
        }
        case kMuzzle: {
            // Dark 1-pixel rings every 3 pixels along the top of the muzzle.
            if (top && std::fmod(u + 200.0, 3.0) < 1.0) return Rgb{52, 48, 40};
            return lit(Rgb{120, 106, 72}, top ? 1.0 : f);
        }
        case kCupola: {
            // Distance from (−12, 12), the centre of the cupola's footprint in tankTurretModel.
            // Past 6.2 is the outer rim and 5 to 6.2 a dark groove. Inside is a dome dimming from
            // 1.0 to 0.85 at radius 5.
            double d = std::hypot(u + 12, v - 12);
            if (!top) return lit(Rgb{150, 130, 84}, f);
            if (d > 6.2) return Rgb{120, 104, 68};
            if (d > 5.0) return Rgb{84, 76, 58};
            return lit(Rgb{186, 164, 110}, 1.0 - 0.03 * d);
        }
        case kHatch:
            if (!top) return lit(kSandShadow, f);
            // The hatch footprint spans −12..0 by −18..−6. The 8 by 8 square around its centre
            // (−6, −12) is the lid; the rest is the frame.
            return (std::fabs(u + 6) > 4 || std::fabs(v + 12) > 4) ? Rgb{96, 86, 60} : Rgb{170, 150, 100};
        case kBustle:
            // The top of the bustle shows a dark slat every 5 pixels.
            if (top && std::fmod(u + 200.0, 5.0) < 1.0) return Rgb{96, 86, 60};
            return lit(Rgb{150, 134, 90}, f);
        case kExhaust:
            return lit(Rgb{70, 62, 56}, f);
    }
    return kSand;
}

// ---------------------------------------------------------------- police car

enum CarMaterial {
    kTyre,
    kBody,
    kBumper,
    kCabin,
    kLightBar,
    kMirror,
};

const Rgb kCarWhite{226, 230, 236};
const Rgb kPoliceBlue{34, 84, 196};
const Rgb kGlass{44, 62, 94};

// Same bounds as the windscreen and rear-window tests in carShade's cabin top, so the flattened
// car finds its glass in the same places.
bool carGlassTop(double u) { return u > 4.5 || u < -14.5; }

Rgb carShade(int material, bool top, double u, double v, double z, double nx, double ny) {
    // Side faces are lit 18% brighter than the tank's. Within each case the tests run in order, so
    // the lights win over the blue nose and flanks.
    double f = top ? 1.0 : sideLight(nx, ny) * 1.18;
    double av = std::fabs(v);
    switch (material) {
        case kTyre:
            return top ? Rgb{36, 36, 40} : lit(Rgb{44, 44, 48}, f);
        case kBody:
            if (top) {
                if (u > 31 && av > 7 && av < 13.5) return Rgb{240, 236, 170};  // headlights
                if (u < -31.5 && av > 7 && av < 13.5) return Rgb{210, 30, 30};  // tail lights
                if (u > 27) return kPoliceBlue;                                 // blue nose
                if (av > 11.5 && u > -30 && u < 27) return kPoliceBlue;         // blue flanks
                if (std::fabs(u - 26) < 0.7 || std::fabs(u + 26) < 0.7) return Rgb{150, 156, 166};  // bonnet and boot seams
                if (u > 14 && av < 1.2) return Rgb{176, 182, 192};             // bonnet crease
                return kCarWhite;
            }
            if (std::fabs(nx) + std::fabs(ny) < 1e-6) return lit(kCarWhite, 0.8);
            // Sides below 4.6 are blue, with door seams at u = 2 and u = −17; above that they are
            // white.
            if (z < 4.6) {
                if (std::fabs(u - 2) < 0.6 || std::fabs(u + 17) < 0.6) return lit(Rgb{20, 40, 110}, f);  // door seams
                return lit(kPoliceBlue, f);
            }
            return lit(kCarWhite, f);
        case kBumper:
            return lit(Rgb{52, 54, 60}, f);
        case kCabin:
            if (top) {
                if (u > 4.5) {  // windscreen with a reflection
                    // Diagonal reflection: s = u + 0.6v repeats every 9 pixels, with a lighter
                    // band 2 pixels wide.
                    double s = u + 0.6 * v;
                    if (std::fmod(s + 200.0, 9.0) < 2.0) return Rgb{110, 136, 170};
                    return kGlass;
                }
                if (u < -14.5) return kGlass;
                if (u > -13.5 && u < 3.5 && av < 1.0) return Rgb{200, 204, 212};  // roof number strip
                return lit(kCarWhite, 1.02);
            }
            // Cabin walls start at 7. The band below 8.2 is white sill; above it are side windows
            // split by a pillar at u = −4.5.
            if (z < 8.2) return lit(kCarWhite, f);
            if (std::fabs(u + 4.5) < 1.2) return lit(kCarWhite, f);  // door pillar
            return lit(kGlass, f * 1.1);
        case kLightBar:
            if (top) {
                // Across the bar's v range of −10..10: a dark centre strip and end caps, one pale
                // lamp on each side (|v| 3.5..7.5, u −6.1..−4.1), blue elsewhere.
                if (av < 1.6) return Rgb{60, 60, 70};
                if (av > 9.3) return Rgb{40, 40, 50};
                if (u > -6.1 && u < -4.1 && av > 3.5 && av < 7.5) return Rgb{170, 210, 255};
                return Rgb{60, 120, 250};
            }
            return lit(Rgb{40, 90, 210}, f);
        case kMirror:
            return lit(kCarWhite, f * 0.9);
    }
    return kCarWhite;
}

// Height scale of the crushed car. flatCarModel multiplies every part height by it, and
// flatCarShade divides the hit height back.
constexpr double kFlatten = 0.2;

Rgb flatCarShade(int material, bool top, double u, double v, double z, double nx, double ny) {
    // Dividing restores the uncrushed height, so carShade's thresholds keep their meaning. E.g. a
    // hit at z = 0.9 counts as 4.5, below 4.6, so the lower body stays blue.
    Rgb c = carShade(material, top, u, v, z / kFlatten, nx, ny);
    // crumpled sheet metal: broad dents and sharp folds, dirt from the tracks
    double dent = valueNoise(u / 6.0, v / 6.0, 0, 0, 77);
    double warp = valueNoise(u / 10.0, v / 10.0, 0, 0, 78);
    double foldA = std::fabs(std::sin(u * 0.55 + 5.0 * warp));
    double foldB = std::fabs(std::sin(v * 0.9 + u * 0.2 + 4.0 * dent));
    // Brightness starts at 0.66 + 0.3·dent. Fold troughs, where a |sin| is near zero, halve it;
    // just beside a foldA trough it rises by 12%.
    double f = 0.66 + 0.3 * dent;
    if (foldA < 0.13 || foldB < 0.1) f *= 0.5;
    else if (foldA < 0.3) f *= 1.12;  // the lit side of a fold
    // Blends 18% toward a dirt brown before the fold lighting is applied.
    c = mix(c, Rgb{92, 80, 60}, 0.18);
    // Glass ignores the folds: bright shards where a fine noise passes 0.7, darkened glass
    // elsewhere.
    if (material == kCabin && top && carGlassTop(u)) {
        // shattered glass
        if (valueNoise(u / 1.6, v / 1.6, 0, 0, 79) > 0.7) return Rgb{170, 190, 210};
        return lit(kGlass, 0.7 + 0.2 * dent);
    }
    // The light bar breaks into random dark and blue blotches.
    if (material == kLightBar) return valueNoise(u / 1.5, v / 1.5, 0, 0, 80) > 0.5 ? Rgb{40, 40, 50} : Rgb{50, 100, 230};
    return lit(c, f);
}

}  // namespace

// Counter-clockwise only when u0 < u1 and v0 < v1. No hull is taken, so the corner order is kept
// as given.
std::vector<Vec2> rectFootprint(double u0, double v0, double u1, double v1) {
    return {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
}

// Samples each corner's quarter circle at five angles: corner c spans c·90° to (c+1)·90°, starting
// at the (u1, v1) corner. convexHull then removes duplicates and collinear points and fixes the
// order.
std::vector<Vec2> roundRectFootprint(double u0, double v0, double u1, double v1, double r) {
    std::vector<Vec2> pts;
    const Vec2 centres[4] = {{u1 - r, v1 - r}, {u0 + r, v1 - r}, {u0 + r, v0 + r}, {u1 - r, v0 + r}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= 4; ++i) {
            double a = (c + i / 4.0) * kPi / 2;
            pts.push_back({centres[c].u + r * std::cos(a), centres[c].v + r * std::sin(a)});
        }
    return convexHull(pts);
}

// Points are evenly spaced by angle, starting at (cu + ru, cv); 16 segments step by 22.5°.
std::vector<Vec2> ellipseFootprint(double cu, double cv, double ru, double rv, int segments) {
    std::vector<Vec2> pts;
    for (int i = 0; i < segments; ++i) {
        double a = 2 * kPi * i / segments;
        pts.push_back({cu + ru * std::cos(a), cv + rv * std::sin(a)});
    }
    return convexHull(pts);
}

// Monotone chain: sort by u then v, build the lower chain left to right, then the upper chain
// right to left. Popping on cross ≤ 1e-12 discards duplicates, collinear points and right turns.
// Fewer than three points come back sorted but not hulled.
std::vector<Vec2> convexHull(std::vector<Vec2> pts) {
    std::sort(pts.begin(), pts.end(), [](const Vec2& a, const Vec2& b) { return a.u < b.u || (a.u == b.u && a.v < b.v); });
    if (pts.size() < 3) return pts;
    auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) {
        return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
    };
    std::vector<Vec2> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 1e-12) --k;
        hull[k++] = pts[i];
    }
    // t = k + 1 keeps upper-chain pops from reaching into the finished lower chain. The loop ends
    // by pushing pts[0] again, which resize(k − 1) then drops.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 1e-12) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k - 1);
    // Guarantees the counter-clockwise order that edgesOf needs for inward normals.
    if (signedArea(hull) < 0) std::reverse(hull.begin(), hull.end());
    return hull;
}

// Sixteen directions; n = 4 gives π/2, a quarter turn.
double headingRadians(int direction) { return direction * kPi / 8.0; }

RenderBuffer renderModel(const Model& m, const View& view, int x0, int y0, int w, int h) {
    RenderBuffer rb;
    rb.x0 = x0;
    rb.y0 = y0;
    rb.w = w;
    rb.h = h;
    rb.part.assign(static_cast<size_t>(w) * h, -1);
    rb.z.assign(static_cast<size_t>(w) * h, 0.0);
    rb.colour.assign(static_cast<size_t>(w) * h, kWhite);

    std::vector<std::vector<Edge>> edges;
    for (const Part& p : m.parts) edges.push_back(edgesOf(p.poly));

    const double c = std::cos(view.heading), s = std::sin(view.heading);
    // A point at height z is drawn lift·z pixels higher, while ground depth is squashed. Along one
    // pixel's ray, the model point therefore shifts bk depth units per unit of height, rotated
    // into (bu, bv). With the defaults of 0.7 and 0.7, bk = 1.
    const double bk = view.lift / view.squash;
    const double bu = bk * s, bv = bk * c;  // change of (u, v) per unit of height along a ray

    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            // (X, Y0) is the ground point (z = 0) behind the pixel centre, in unsquashed units.
            // Rotating it gives (au, av); the ray's point at height z is (au + z·bu, av + z·bv).
            double X = (x0 + px + 0.5 - view.cx) / view.scale;
            double Y0 = (y0 + py + 0.5 - view.cy) / (view.scale * view.squash);
            double au = X * c + Y0 * s, av = -X * s + Y0 * c;
            int best = -1, bestEdge = -1;
            double bestZ = -1e9;
            for (size_t pi = 0; pi < m.parts.size(); ++pi) {
                const Part& part = m.parts[pi];
                double lo = part.z0, hi = part.z1;
                int hiEdge = -1;
                bool miss = false;
                const std::vector<Edge>& es = edges[pi];
                for (size_t e = 0; e < es.size() && !miss; ++e) {
                    const Edge& ed = es[e];
                    // Each edge requires f + z·g ≥ 0. With g ≈ 0 the ray runs parallel to the edge
                    // and only the sign of f counts. Otherwise zc is where the ray crosses that
                    // side face.
                    double f = ed.nu * (au - ed.au) + ed.nv * (av - ed.av);
                    double g = ed.nu * bu + ed.nv * bv;
                    if (std::fabs(g) < 1e-12) {
                        if (f < 0) miss = true;
                    } else {
                        double zc = -f / g;
                        // For g > 0 the ray is inside above zc, so lo rises. For g < 0 it is
                        // inside below zc, and the edge that sets the lowest cap is the side face
                        // hit. If no edge caps it, hi stays z1, the top face.
                        if (g > 0) {
                            lo = std::max(lo, zc);
                        } else if (zc < hi) {
                            hi = zc;
                            hiEdge = static_cast<int>(e);
                        }
                    }
                    if (lo > hi) miss = true;
                }
                if (miss) continue;
                // The highest point on the ray is the one nearest the camera. Within 1e-9, a part
                // listed later overrides an earlier one, so later parts draw over coplanar ones.
                if (hi >= bestZ - 1e-9) {
                    bestZ = hi;
                    best = static_cast<int>(pi);
                    bestEdge = hiEdge;
                }
            }
            if (best < 0) continue;
            size_t idx = static_cast<size_t>(py) * w + px;
            double u = au + bestZ * bu, v = av + bestZ * bv;
            double nx = 0, ny = 0;
            if (bestEdge >= 0) {
                const Edge& ed = edges[best][bestEdge];
                // Negating the inward normal and rotating it by the heading gives the screen
                // east/south normal that Model::shade expects.
                double ou = -ed.nu, ov = -ed.nv;  // outward normal, local
                nx = ou * c - ov * s;
                ny = ou * s + ov * c;
            }
            rb.part[idx] = best;
            rb.z[idx] = bestZ;
            // bestEdge < 0 means no side capped the height, so the hit is on the top face.
            rb.colour[idx] = m.shade(m.parts[best].material, bestEdge < 0, u, v, bestZ, nx, ny);
        }

    // Shadows under raised edges (light from the north-west) and a dark silhouette outline.
    std::vector<Rgb> out = rb.colour;
    // Pixels outside the rectangle count as misses, so the outline also runs along the frame
    // border.
    auto hitAt = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && rb.part[static_cast<size_t>(y) * w + x] >= 0; };
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            size_t idx = static_cast<size_t>(py) * w + px;
            if (rb.part[idx] < 0) continue;
            // Outline pixels drop to 42% and skip the rest. Every remaining pixel has all four
            // neighbours inside, so idx − 1, idx − w and idx − w − 1 are valid.
            if (!hitAt(px - 1, py) || !hitAt(px + 1, py) || !hitAt(px, py - 1) || !hitAt(px, py + 1)) {
                out[idx] = scaled(rb.colour[idx], 0.42);
                continue;
            }
            double zHere = rb.z[idx];
            // Shadow when the west, north or north-west neighbour stands more than 1.5 higher.
            // Reads come from rb.colour and writes go to out, so the darkening doesn't cascade.
            double zNw = std::max({rb.z[idx - 1], rb.z[idx - w], rb.z[idx - w - 1]});
            if (zNw - zHere > 1.5) out[idx] = scaled(rb.colour[idx], 0.72);
        }
    rb.colour = out;
    return rb;
}

void paintRender(Image& img, const RenderBuffer& rb) {
    for (int y = 0; y < rb.h; ++y)
        for (int x = 0; x < rb.w; ++x) {
            size_t idx = static_cast<size_t>(y) * rb.w + x;
            if (rb.part[idx] >= 0) putPixel(img, rb.x0 + x, rb.y0 + y, rb.colour[idx]);
        }
}

// Tracks reach 9, the lower hull 8 and the deck kTankDeckHeight. The deck is the top surface, and
// its centre sits at the model origin.
Model tankHullModel() {
    Model m;
    m.shade = tankShade;
    m.parts.push_back({roundRectFootprint(-72, -45, 72, -29, 8), 0, 9, kTrack});
    m.parts.push_back({roundRectFootprint(-72, 29, 72, 45, 8), 0, 9, kTrack});
    m.parts.push_back({rectFootprint(-68, -30, 68, 30), 0, 8, kHullLower});
    m.parts.push_back({roundRectFootprint(-70, -36, 64, 36, 3), 4, kTankDeckHeight, kHull});
    m.parts.push_back({rectFootprint(-74, -26, -68, -16), 5, 10, kExhaust});
    m.parts.push_back({rectFootprint(-74, 16, -68, 26), 5, 10, kExhaust});
    return m;
}

// Heights start at kTankDeckHeight, so the turret sits on the hull deck when both frames are
// overlaid. Its origin is the turning pivot. The muzzle overlaps the barrel by 2 and rises higher,
// covering the barrel's end.
Model tankTurretModel() {
    Model m;
    m.shade = tankShade;
    const double base = kTankDeckHeight;
    m.parts.push_back({convexHull({{30, -15}, {24, -24}, {-16, -27}, {-30, -20}, {-30, 20}, {-16, 27}, {24, 24}, {30, 15}}),
                       base, base + 10, kTurret});
    m.parts.push_back({rectFootprint(-40, -17, -29, 17), base + 2, base + 8.5, kBustle});
    m.parts.push_back({roundRectFootprint(27, -10, 40, 10, 3), base + 1.5, base + 9, kMantlet});
    m.parts.push_back({rectFootprint(38, -3.2, 78, 3.2), base + 3.2, base + 7.2, kBarrel});
    m.parts.push_back({rectFootprint(76, -4.8, 86, 4.8), base + 2.4, base + 8.0, kMuzzle});
    m.parts.push_back({ellipseFootprint(-12, 12, 7.5, 7.5, 16), base + 10, base + 13, kCupola});
    // A 0.8-thick plate above the roof, so it wins the height test over the turret top.
    m.parts.push_back({rectFootprint(-12, -18, 0, -6), base + 10, base + 10.8, kHatch});
    return m;
}

Model policeCarModel() {
    Model m;
    m.shade = carShade;
    // Tyres at u = −21 and 22 reach |v| = 16, one pixel past the body's 15, so they show at the
    // sides.
    for (double su : {-21.0, 22.0})
        for (double sv : {-1.0, 1.0})
            m.parts.push_back({rectFootprint(su - 6, sv > 0 ? 12 : -16, su + 6, sv > 0 ? 16 : -12), 0, 5, kTyre});
    m.parts.push_back({roundRectFootprint(-34, -15, 34, 15, 6), 1.5, 7, kBody});
    m.parts.push_back({roundRectFootprint(30, -13.5, 35.5, 13.5, 2), 1.2, 4, kBumper});
    m.parts.push_back({roundRectFootprint(-35.5, -13.5, -30, 13.5, 2), 1.2, 4, kBumper});
    m.parts.push_back({convexHull({{13, -11}, {9, -12.8}, {-17, -12.8}, {-20, -11}, {-20, 11}, {-17, 12.8}, {9, 12.8}, {13, 11}}),
                       7, 12.5, kCabin});
    m.parts.push_back({rectFootprint(-7.5, -10, -2.5, 10), 12.5, 14.3, kLightBar});
    m.parts.push_back({rectFootprint(6, -16.5, 9, -12.5), 5.5, 8, kMirror});
    m.parts.push_back({rectFootprint(6, 12.5, 9, 16.5), 5.5, 8, kMirror});
    return m;
}

Model flatCarModel() {
    // Same parts with every height scaled by kFlatten; flatCarShade undoes the scale before
    // shading.
    Model m = policeCarModel();
    m.shade = flatCarShade;
    for (Part& p : m.parts) {
        p.z0 *= kFlatten;
        p.z1 *= kFlatten;
    }
    return m;
}

namespace {

Rgb safeColour(Rgb c) { return safeOnWhite(c); }

// Like paintRender, but every colour passes through safeOnWhite before it is written.
void paintSafe(Image& img, const RenderBuffer& rb) {
    for (int y = 0; y < rb.h; ++y)
        for (int x = 0; x < rb.w; ++x) {
            size_t idx = static_cast<size_t>(y) * rb.w + x;
            if (rb.part[idx] >= 0) putPixel(img, rb.x0 + x, rb.y0 + y, safeColour(rb.colour[idx]));
        }
}

View tankView(int n, int fx, int fy) {
    View v;
    v.cx = fx + kTankPivotX;
    // Puts the ground origin lift × deck height lower, so the deck centre at height 12 lands
    // exactly on (fx + 90.5, fy + 70.5); with lift 0.7 that offset is 8.4 pixels. Hull and turret
    // share this view, so their pivots coincide.
    v.cy = fy + kTankPivotY + v.lift * kTankDeckHeight;
    v.heading = headingRadians(n);
    return v;
}

Image tankSheet(const Model& m) {
    Image sheet = makeImage(800, 600, kWhite);
    for (int n = 0; n < 16; ++n) {
        // Frame n sits at column n % 4, row n / 4; e.g. n = 6 starts at (360, 140). The grid fills
        // 720 by 560 of the sheet.
        int fx = 180 * (n % 4), fy = 140 * (n / 4);
        paintSafe(sheet, renderModel(m, tankView(n, fx, fy), fx, fy, 180, 140));
    }
    return sheet;
}

// The car turns about one fixed point of its frame, chosen so that the union of all
// sixteen headings sits in the middle of the 90 x 60 frame.
Point carOrigin() {
    // Each heading is rendered about screen (0, 0) into a window from (−60, −50) of size 120 by
    // 100, and the union box of the hit pixels is collected.
    Model m = policeCarModel();
    int minX = 1000, minY = 1000, maxX = -1000, maxY = -1000;
    for (int n = 0; n < 16; ++n) {
        View v;
        v.cx = 0;
        v.cy = 0;
        v.heading = headingRadians(n);
        RenderBuffer rb = renderModel(m, v, -60, -50, 120, 100);
        for (int y = 0; y < rb.h; ++y)
            for (int x = 0; x < rb.w; ++x)
                if (rb.part[static_cast<size_t>(y) * rb.w + x] >= 0) {
                    minX = std::min(minX, rb.x0 + x);
                    maxX = std::max(maxX, rb.x0 + x);
                    minY = std::min(minY, rb.y0 + y);
                    maxY = std::max(maxY, rb.y0 + y);
                }
    }
    // Limiting the box to 88 by 58 keeps at least a pixel of slack inside the 90 by 60 frame.
    if (maxX - minX + 1 > 88 || maxY - minY + 1 > 58) {
        std::fprintf(stderr, "car model does not fit its frame\n");
        std::abort();
    }
    // E.g. minX = −40, maxX = 39 gives a box centre of (−40 + 39 + 1)/2 = 0, so x = 45. A
    // half-pixel centre is floored.
    return Point{std::floor(45.0 - (minX + maxX + 1) / 2.0), std::floor(30.0 - (minY + maxY + 1) / 2.0)};
}

View carView(int n, int fx, int fy, Point origin) {
    View v;
    v.cx = fx + origin.x;
    v.cy = fy + origin.y;
    v.heading = headingRadians(n);
    return v;
}

}  // namespace

// Both sheets use the same frame layout and tankView, so hull and turret frames overlay one to
// one.
Image makeTankHullSheet() { return tankSheet(tankHullModel()); }
Image makeTankTurretSheet() { return tankSheet(tankTurretModel()); }

Image makeCarSheet() {
    // Sixteen 90 by 60 frames fill the 360 by 240 sheet exactly.
    Image sheet = makeImage(360, 240, kWhite);
    Model m = policeCarModel();
    Point o = carOrigin();
    for (int n = 0; n < 16; ++n) {
        int fx = 90 * (n % 4), fy = 60 * (n / 4);
        paintSafe(sheet, renderModel(m, carView(n, fx, fy, o), fx, fy, 90, 60));
    }
    return sheet;
}

Image makeFlatCarSheet(const Image& carSheet) {
    Image sheet = makeImage(360, 240, kWhite);
    Model m = flatCarModel();
    Point o = carOrigin();
    for (int n = 0; n < 16; ++n) {
        int fx = 90 * (n % 4), fy = 60 * (n / 4);
        paintSafe(sheet, renderModel(m, carView(n, fx, fy, o), fx, fy, 90, 60));
    }
    // pressed flat, the car stays inside its own outline
    for (size_t i = 0; i < sheet.px.size(); ++i)
        if (carSheet.px[i] == kWhite) sheet.px[i] = kWhite;
    // torn: a ragged rim and a few holes where the grass shows through
    Image torn = sheet;
    // Reads the untorn sheet, so each pixel's fate depends only on the original shape. Pixels
    // outside the image count as white.
    auto whiteAt = [&](int x, int y) { return !inside(sheet, x, y) || pixelAt(sheet, x, y) == kWhite; };
    for (int y = 0; y < sheet.h; ++y)
        for (int x = 0; x < sheet.w; ++x) {
            if (whiteAt(x, y)) continue;
            bool rim = whiteAt(x - 1, y) || whiteAt(x + 1, y) || whiteAt(x, y - 1) || whiteAt(x, y + 1);
            double n = valueNoise(x / 2.2, y / 2.2, 0, 0, 81);
            // Rim pixels tear where the noise exceeds 0.62; elsewhere only above 0.9, which leaves
            // scattered holes.
            if ((rim && n > 0.62) || n > 0.9) pixelAt(torn, x, y) = kWhite;
        }
    // torn edges are dark
    for (int y = 0; y < torn.h; ++y)
        for (int x = 0; x < torn.w; ++x) {
            if (pixelAt(torn, x, y) == kWhite) continue;
            // A hole is white in torn but not in sheet, that is, torn out just above. Pixels along
            // the untouched outline are not darkened.
            auto hole = [&](int a, int b) { return inside(torn, a, b) && pixelAt(torn, a, b) == kWhite && pixelAt(sheet, a, b) != kWhite; };
            if (hole(x - 1, y) || hole(x + 1, y) || hole(x, y - 1) || hole(x, y + 1))
                pixelAt(torn, x, y) = safeOnWhite(scaled(pixelAt(torn, x, y), 0.5));
        }
    return torn;
}
