/*
 * Paints the three 800 x 600 menu pictures by layering onto a meadow in a fixed order: tread
 * marks, keyed crater sprites, vehicle models, explosion frames, then whole-image darkening (tint,
 * vignette), with text last so the lettering keeps its full brightness. The helpers in the
 * anonymous namespace are shared by the three public makers. drawModel and drawTank place models
 * by ground point and scale, and drawTreads uses the same 0.7 vertical squash as the title's
 * heading vector, so the marks follow the tanks. The only state kept between calls is the
 * explosion sheet cached inside drawExplosionFrame.
 */
#include "screens.h"

#include <cmath>

#include "font.h"
#include "rng.h"
#include "scenery.h"
#include "vehicles.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void drawModel(Image& img, const Model& m, double x, double y, double scale, double headingDeg) {
    View v;
    v.scale = scale;
    v.heading = headingDeg * kPi / 180.0;
    v.cx = x;
    v.cy = y;
    // The model is rendered into a square of side 2 * half centred on (x, y). At scale 1.45, half
    // is 159, giving a 318 x 318 box starting at (x - 159, y - 159).
    int half = static_cast<int>(110 * scale);
    paintRender(img, renderModel(m, v, static_cast<int>(x) - half, static_cast<int>(y) - half, 2 * half, 2 * half));
}

void drawTank(Image& img, double x, double y, double scale, double hullDeg, double turretDeg) {
    // x, y: the ground under the turret
    drawModel(img, tankHullModel(), x, y, scale, hullDeg);
    // The turret is drawn after the hull so it covers it. Both use the same ground point, and only
    // the heading differs.
    drawModel(img, tankTurretModel(), x, y, scale, turretDeg);
}

// Darkened bands where tracks have pressed the grass, along a path of ground points.
void drawTreads(Image& img, const std::vector<Point>& path, double gauge, double width) {
    // One flag per pixel, so a spot covered by several steps or by both tracks is darkened once
    // rather than once per pass.
    std::vector<unsigned char> mark(img.px.size(), 0);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        Point a = path[i], b = path[i + 1];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        // Repeated points give a zero length, and skipping them avoids dividing by it.
        if (len < 1e-9) continue;
        // directions in the unsquashed ground plane
        double gx = dx / len, gy = dy / 0.7 / len;
        // Screen y is ground y squashed by 0.7, so dy is stretched back by 1 / 0.7 before
        // normalising. A step of dx 0, dy 7 gives the ground direction (0, 1).
        double gl = std::hypot(gx, gy);
        gx /= gl;
        gy /= gl;
        // Half-pixel steps, both along the segment and across the band, leave no gaps between
        // marked pixels.
        for (double t = 0; t < len; t += 0.5) {
            double px = a.x + dx * t / len, py = a.y + dy * t / len;
            for (int side = -1; side <= 1; side += 2) {
                // Each track sits gauge pixels to one side along the ground perpendicular (-gy,
                // gx), whose y part is squashed by 0.7 again to get back to screen space.
                double cx = px - gy * gauge * side, cy = py + gx * gauge * side * 0.7;
                for (double w = -width / 2; w <= width / 2; w += 0.5) {
                    int ix = static_cast<int>(cx - gy * w), iy = static_cast<int>(cy + gx * w * 0.7);
                    if (inside(img, ix, iy)) mark[static_cast<size_t>(iy) * img.w + ix] = 1;
                }
            }
        }
    }
    // Marked pixels are scaled to 72% and then moved a quarter of the way towards an earthy brown.
    for (size_t i = 0; i < mark.size(); ++i)
        if (mark[i]) img.px[i] = mix(scaled(img.px[i], 0.72), Rgb{96, 84, 52}, 0.25);
}

void vignette(Image& img, double strength) {
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            double dx = (x - img.w / 2.0) / (img.w / 2.0), dy = (y - img.h / 2.0) / (img.h / 2.0);
            // f is 1 at the centre. At an edge midpoint (dx 1, dy 0) it is 1 - strength / 2, and
            // in a corner the min caps it at 1 - strength, so strength 0.45 leaves corners at 55%.
            double f = 1 - strength * std::min(1.0, 0.5 * (dx * dx + dy * dy));
            pixelAt(img, x, y) = scaled(pixelAt(img, x, y), f);
        }
}

void tint(Image& img, double f, Rgb towards, double amount) {
    for (Rgb& c : img.px) c = mix(scaled(c, f), towards, amount);
}

void drawExplosionFrame(Image& img, int frame, int x, int y) {
    // Built on the first call only and kept after that.
    static const Image sheet = makeExplosionSheet();
    // Four frames per row of 150 x 100, so frame 4 is read from (0, 100).
    int fx = 150 * (frame % 4), fy = 100 * (frame / 4);
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 150; ++i) {
            Rgb c = pixelAt(sheet, fx + i, fy + j);
            // Black sheet pixels count as transparent, so only the fireball is copied.
            if (c != kBlack) putPixel(img, x + i, y + j, c);
        }
}

// White is the key colour, matching the crater and hemp sprites drawn on white.
void drawImageKeyed(Image& img, const Image& src, int x, int y) { blitImage(img, src, x, y, &kWhite); }

TextStyle titleStyle(int bx, int by) {
    TextStyle s;
    s.bx = bx;
    s.by = by;
    // Letter spacing is 1.5 blocks and the shadow falls half a block down-right, so bx 10, by 12
    // gives spacing 15 and a shadow offset of (5, 6).
    s.spacing = bx + bx / 2;
    s.top = Rgb{255, 232, 96};
    s.bottom = Rgb{236, 112, 24};
    s.highlight = Rgb{255, 248, 200};
    s.useHighlight = true;
    s.shadow = Rgb{60, 30, 10};
    s.shadowDx = bx / 2;
    s.shadowDy = by / 2;
    s.outline = Rgb{24, 14, 6};
    s.outline_px = 3;
    return s;
}

// The light blue lettering of the game's own font, with its grey shade.
TextStyle blueStyle(int bx, int by) {
    TextStyle s;
    s.bx = bx;
    s.by = by;
    s.spacing = bx;
    s.top = Rgb{200, 232, 255};
    s.bottom = Rgb{96, 160, 236};
    s.highlight = Rgb{232, 246, 255};
    s.useHighlight = true;
    s.shadow = Rgb{112, 118, 130};
    s.shadowDx = 2;
    s.shadowDy = 2;
    s.outline = Rgb{10, 14, 24};
    s.outline_px = 2;
    return s;
}

}  // namespace

Image makeTitleScreen() {
    Image img = makeMeadow(800, 600);
    // the tank has come up from the lower left, over a police car
    std::vector<Point> path;
    // A unit heading of -38 degrees with its y part squashed by 0.7, matching the tank's hull
    // heading.
    const double hx = std::cos(-38 * kPi / 180), hy = 0.7 * std::sin(-38 * kPi / 180);
    for (int i = 0; i <= 40; ++i) {
        // back runs from 520 down to 0. At i = 40 the point is exactly (370, 330), the tank's
        // ground point. At i = 0, bend is 67.6, which moves the start 20.3 left and 67.6 down.
        double back = 520.0 * (1 - i / 40.0);  // distance behind the tank, bending a little
        double bend = 0.00025 * back * back;
        path.push_back({370 - hx * back - bend * 0.3, 330 - hy * back + bend});
    }
    // Gauge and width are scaled by 1.45, the same scale as the tank.
    drawTreads(img, path, 37 * 1.45, 16 * 1.45);
    drawImageKeyed(img, makeCrater(), 590, 420);
    drawModel(img, flatCarModel(), 215, 405, 1.45, -50);
    drawTank(img, 370, 330, 1.45, -38, -18);
    drawModel(img, policeCarModel(), 600, 270, 1.3, -20);
    drawModel(img, policeCarModel(), 672, 372, 1.3, 15);
    drawModel(img, policeCarModel(), 150, 290, 1.3, 200);
    drawExplosionFrame(img, 4, 560, 380);
    // The vignette comes before the text, so only the scene is darkened.
    vignette(img, 0.45);

    TextStyle title = titleStyle(10, 12);
    drawTextCentred(img, "WALZENRITT", 400, 34, title);
    TextStyle sub = blueStyle(3, 4);
    drawTextCentred(img, "EIN PANZER GEGEN ELF STREIFENWAGEN", 400, 136, sub);

    // the keys, on a dark band
    shadeRect(img, 0, 470, 800, 586, 0.32);
    // Gold rules 2 px high along the top and bottom edges of the shaded band.
    fillRect(img, 0, 470, 800, 472, Rgb{200, 170, 90});
    fillRect(img, 0, 584, 800, 586, Rgb{200, 170, 90});
    TextStyle keys = blueStyle(4, 5);
    drawTextCentred(img, "RETURN: SPIEL STARTEN", 400, 482, keys);
    drawTextCentred(img, "ESCAPE: BEENDEN", 400, 532, keys);
    return img;
}

Image makeBestTimesScreen() {
    Image img = makeMeadow(800, 600);
    // Darkens the meadow to 38% and pulls it a quarter of the way to navy, so the rows and text
    // stand out.
    tint(img, 0.38, Rgb{10, 16, 40}, 0.25);
    // title with a tank and a police car beside it
    drawTank(img, 100, 86, 0.62, -20, -20);
    drawModel(img, policeCarModel(), 700, 84, 0.9, 200);
    drawTextCentred(img, "BESTZEITEN", 400, 40, titleStyle(8, 10));

    // headings of the columns, above the backdrop
    TextStyle small = blueStyle(2, 3);
    small.outline_px = 1;
    drawText(img, "PLATZ", 30, 160, small);
    drawText(img, "NAME", 100, 160, small);
    // Right-aligned so the word ends at x 744, the right edge of the rows.
    drawText(img, "ZEIT", 744 - textWidth("ZEIT", small), 160, small);

    // the dark backdrop behind the five rows (y 200 to 430, x 30 to 744)
    fillRect(img, 12, 186, 762, 444, Rgb{120, 140, 180});
    // The dark fill is inset 2 px inside the light one, leaving a light frame, and the bands are
    // inset another 2 px.
    fillRect(img, 14, 188, 760, 442, Rgb{12, 16, 30});
    for (int i = 0; i < 5; ++i) {
        // Rows alternate shades, with the first row (i = 0) the lighter one.
        Rgb band = i % 2 ? Rgb{14, 20, 36} : Rgb{22, 30, 52};
        fillRect(img, 16, 200 + 46 * i, 758, 200 + 46 * i + 46, band);
    }

    // the keys, lower left
    TextStyle keys = blueStyle(3, 5);
    drawText(img, "F2: NEUES SPIEL", 30, 492, keys);
    drawText(img, "ESC: BEENDEN", 30, 540, keys);
    return img;
}

Image makeEndScreen() {
    Image img = makeMeadow(800, 600);
    // evening over the battlefield: the tank rolls away up the screen
    std::vector<Point> path;
    for (int i = 0; i <= 40; ++i) {
        double t = i / 40.0;
        // At t = 0 the point is (410, 640), below the picture. At t = 1 it is (410, 140), the
        // tank's ground point. The (1 - t)^2 factor makes the sideways swerve die out as the tank
        // nears.
        path.push_back({410 - 150 * (1 - t) * (1 - t) * std::sin(t * 5), 640 - 500 * t});
    }
    drawTreads(img, path, 37 * 1.1, 16 * 1.1);
    drawImageKeyed(img, makeCrater(), 90, 420);
    drawImageKeyed(img, makeCrater(), 620, 120);
    drawModel(img, flatCarModel(), 330, 500, 1.2, 80);
    drawModel(img, flatCarModel(), 640, 450, 1.2, 150);
    drawModel(img, flatCarModel(), 150, 160, 1.2, 20);
    // A hull heading of -90 points up the screen, along the end of the path.
    drawTank(img, 410, 140, 1.1, -90, -110);
    // Tint and vignette are applied after the models but before the shaded band and the text.
    tint(img, 0.62, Rgb{120, 60, 40}, 0.18);
    vignette(img, 0.55);

    shadeRect(img, 0, 250, 800, 440, 0.4);
    drawTextCentred(img, "DANKE F\xDCRS SPIELEN", 400, 272, titleStyle(6, 8));
    drawTextCentred(img, "AUF WIEDERSEHEN", 400, 372, blueStyle(4, 5));
    return img;
}
