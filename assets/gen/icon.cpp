#include "icon.h"

#include <algorithm>
#include <cmath>

#include "scenery.h"
#include "vehicles.h"

namespace {

// Square erosion of a mask by r samples (separable: rows, then columns).
std::vector<uint8_t> erode(const std::vector<uint8_t>& m, int w, int h, int r) {
    std::vector<uint8_t> rows(m.size()), out(m.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = 1;
            for (int d = -r; d <= r && v; ++d) {
                int xx = x + d;
                v = (xx >= 0 && xx < w) ? m[static_cast<size_t>(y) * w + xx] : 0;
            }
            rows[static_cast<size_t>(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = 1;
            for (int d = -r; d <= r && v; ++d) {
                int yy = y + d;
                v = (yy >= 0 && yy < h) ? rows[static_cast<size_t>(yy) * w + x] : 0;
            }
            out[static_cast<size_t>(y) * w + x] = v;
        }
    return out;
}

std::vector<uint8_t> invert(std::vector<uint8_t> m) {
    for (uint8_t& v : m) v = !v;
    return m;
}

// The small sizes are pixel art drawn for their square: the tank from the side of its
// gun, seen from above (tracks, hull, engine deck, turret, gun), on a round patch of
// meadow. One character a pixel; '.' is the meadow.
const char* const kTank16[] = {
    "................",
    "................",
    "................",
    "kkkkkkkkkkkk....",
    "kTtTtTtTtTtk....",
    "kSSSSSSSSSSk....",
    "ksdsskkkkssk....",
    "ksdskLSSSkBBBBBk",
    "ksdsksssskbbbbbk",
    "ksdsskkkkssk....",
    "kddddddddddk....",
    "kTtTtTtTtTtk....",
    "kkkkkkkkkkkk....",
    "................",
    "................",
    "................",
};

const char* const kTank32[] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    ".kkkkkkkkkkkkkkkkkkkkkk.........",
    ".kTTtTTtTTtTTtTTtTTtTTk.........",
    ".kTTtTTtTTtTTtTTtTTtTTk.........",
    ".kuutuutuutuutuutuutuuk.........",
    ".kkkkkkkkkkkkkkkkkkkkkk.........",
    ".kSSSSSSSSSSSccSSSSSSSk.........",
    ".ksssssdsskkkkkkkssccsk.........",
    ".ksdddddskLLLLLLLksscsk.........",
    ".ksssssdskSkdSSSskssssk......kk.",
    ".ksdddddskSddSSSskBBBBBBBBBBBBB.",
    ".ksssssdskSSScSSskbbbbbbbbbbbbb.",
    ".ksdddddskSSccSSskssssk......kk.",
    ".kssccsdsksssssssksccsk.........",
    ".kssscsdsskkkkkkkssscsk.........",
    ".kddddddddddddddddddddk.........",
    ".kkkkkkkkkkkkkkkkkkkkkk.........",
    ".kTTtTTtTTtTTtTTtTTtTTk.........",
    ".kTTtTTtTTtTTtTTtTTtTTk.........",
    ".kuutuutuutuutuutuutuuk.........",
    ".kkkkkkkkkkkkkkkkkkkkkk.........",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

Rgb artColour(char c) {
    switch (c) {
        case 'k': return Rgb{36, 32, 24};     // outline
        case 't': return Rgb{58, 54, 46};     // track, between the links
        case 'T': return Rgb{112, 106, 92};   // track link
        case 'u': return Rgb{84, 80, 70};     // track link in the hull's shadow
        case 's': return Rgb{176, 152, 96};   // sand
        case 'S': return Rgb{206, 182, 120};  // sand in the light
        case 'L': return Rgb{232, 212, 150};  // the turret's lit edge
        case 'd': return Rgb{128, 108, 66};   // sand in the shade, the engine deck's grille
        case 'c': return Rgb{120, 124, 70};   // camouflage
        case 'B': return Rgb{120, 112, 90};   // the gun's lit side
        case 'b': return Rgb{56, 50, 38};     // the gun's shaded side
    }
    return kBlack;
}

RgbaImage pixelArtIcon(const char* const* art, int size) {
    RgbaImage icon;
    icon.w = icon.h = size;
    icon.px.assign(static_cast<size_t>(size) * size * 4, 0);
    const double c = (size - 1) / 2.0, radius = size / 2.0;
    const int shadow = size / 16;  // the tank's shadow falls to the south-east
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb colour;
            const double d = std::hypot(x - c, y - c);
            if (art[y][x] != '.') {
                colour = artColour(art[y][x]);
            } else if (d > radius - 0.25) {
                continue;  // outside the patch: transparent
            } else if (d > radius - 1.25) {
                colour = Rgb{30, 64, 24};  // the patch's rim
            } else {
                // Meadow lit from the north-west, a light blade here and there.
                const double lit = 1.12 - 0.25 * ((x - c) + (y - c)) / (2 * radius);
                const bool blade = (x * 7 + y * 13) % 11 == 0;
                colour = scaled(blade ? Rgb{96, 170, 60} : Rgb{70, 140, 44}, lit);
                const int sx = x - shadow, sy = y - shadow;
                if (sx >= 0 && sy >= 0 && art[sy][sx] != '.') colour = scaled(colour, 0.6);
            }
            uint8_t* p = &icon.px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = 255;
        }
    return icon;
}

}  // namespace

RgbaImage makeIcon(int size) {
    if (size == 16) return pixelArtIcon(kTank16, 16);
    if (size == 32) return pixelArtIcon(kTank32, 32);
    // Drawn four times as large, then each 4 x 4 block averaged into one pixel with its coverage.
    const int k = 4, big = size * k;
    const double unit = size / 32.0;  // the design's pixel at this size
    View v;
    v.scale = 0.19 * k * unit;
    v.heading = headingRadians(14);
    v.cx = 16.0 * k * unit;
    v.cy = 17.0 * k * unit + v.scale * v.lift * kTankDeckHeight;
    const RenderBuffer hull = renderModel(tankHullModel(), v, 0, 0, big, big);
    const RenderBuffer turret = renderModel(tankTurretModel(), v, 0, 0, big, big);

    const size_t n = static_cast<size_t>(big) * big;
    std::vector<uint8_t> tank(n), onTurret(n);
    for (size_t i = 0; i < n; ++i) {
        onTurret[i] = turret.part[i] >= 0;
        tank[i] = onTurret[i] || hull.part[i] >= 0;
    }
    // Dark rims round the whole tank and round the turret, one design pixel wide (never
    // thinner than a pixel), so both read at a glance on the grass.
    const int rim = std::max(k, static_cast<int>(std::lround(k * unit)));
    const std::vector<uint8_t> inner = erode(tank, big, big, rim);
    const std::vector<uint8_t> nearTurret = invert(erode(invert(onTurret), big, big, std::max(k, rim * 3 / 4)));

    // Small icons flatten the camouflage towards one sand tone per part; large ones keep it.
    const double flatten = std::clamp(0.7 * 32.0 / size, 0.1, 0.7);
    const Image grass = makeGrassTile();
    Rgb grassMean{0, 0, 0};
    {
        double r = 0, g = 0, b = 0;
        for (Rgb c : grass.px) r += c.r, g += c.g, b += c.b;
        const double m = static_cast<double>(grass.px.size());
        grassMean = rgbClamp(r / m, g / m, b / m);
    }
    const double cx = big / 2.0, cy = big / 2.0, radius = 0.47 * big;
    const double shadow = k * unit * 1.5;  // the tank's shadow falls to the south-east

    auto sample = [&](int x, int y, double& alpha) -> Rgb {
        const size_t i = static_cast<size_t>(y) * big + x;
        alpha = 1.0;
        if (tank[i]) {
            if (!inner[i]) return Rgb{40, 36, 28};
            if (!onTurret[i] && nearTurret[i]) return Rgb{70, 60, 40};
            const Rgb c = onTurret[i] ? turret.colour[i] : hull.colour[i];
            if (c.r + c.g + c.b < 300) return c;  // tracks and shadows keep their colour
            return mix(c, onTurret[i] ? Rgb{222, 198, 132} : Rgb{160, 138, 86}, flatten);
        }
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d > radius) {
            alpha = 0.0;
            return kBlack;
        }
        if (d > radius - rim) return Rgb{30, 64, 24};
        // The meadow at the tank's scale, calmer on small icons, lit from the north-west.
        const int gx = static_cast<int>(x / v.scale) % grass.w, gy = static_cast<int>(y / v.scale) % grass.h;
        Rgb c = mix(pixelAt(grass, gx, gy), grassMean, flatten);
        c = scaled(c, 1.15 - 0.3 * (dx + dy) / (2 * radius));
        const int sx = static_cast<int>(x - shadow), sy = static_cast<int>(y - shadow);
        if (sx >= 0 && sy >= 0 && tank[static_cast<size_t>(sy) * big + sx]) c = scaled(c, 0.6);
        return c;
    };

    RgbaImage icon;
    icon.w = icon.h = size;
    icon.px.assign(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < k; ++sy)
                for (int sx = 0; sx < k; ++sx) {
                    double alpha;
                    const Rgb c = sample(x * k + sx, y * k + sy, alpha);
                    r += c.r * alpha;
                    g += c.g * alpha;
                    b += c.b * alpha;
                    a += alpha;
                }
            uint8_t* p = &icon.px[(static_cast<size_t>(y) * size + x) * 4];
            if (a == 0) continue;
            const Rgb c = rgbClamp(r / a, g / a, b / a);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = static_cast<uint8_t>(std::lround(255.0 * a / (k * k)));
        }
    return icon;
}
