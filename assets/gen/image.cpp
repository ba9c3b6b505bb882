/*
 * Builds and edits 24-bit RGB pictures in memory and turns them into BMP files. Every drawing
 * routine either clips its loop to the image first or writes through putPixel, which drops points
 * outside, so callers may pass shapes that run off the edge. The colour helpers all end in
 * rgbClamp, which rounds each channel and limits it to 0..255. encodeBmp turns a finished Image
 * into BMP bytes, and writeFile stores any byte vector on disk.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

Image makeImage(int w, int h, Rgb fill) {
    Image img;
    img.w = w;
    img.h = h;
    // The size is taken in size_t so that w * h is not computed in int.
    img.px.assign(static_cast<size_t>(w) * h, fill);
    return img;
}

void putPixel(Image& img, int x, int y, Rgb c) {
    if (inside(img, x, y)) pixelAt(img, x, y) = c;
}

void fillRect(Image& img, int x0, int y0, int x1, int y1, Rgb c) {
    // The rectangle is clipped before the loop so pixelAt needs no bounds check; a rectangle that
    // ends up empty or inverted after clipping draws nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img.w);
    y1 = std::min(y1, img.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixelAt(img, x, y) = c;
}

void fillEllipse(Image& img, double cx, double cy, double rx, double ry, Rgb c) {
    // The bounding box is rounded outward; putPixel discards whatever falls outside the image.
    int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Pixel centres are tested in coordinates divided by the radii. For example, with cx =
            // 10 and rx = 4, pixel 6 gives dx = (6.5 - 10) / 4 = -0.875 and is filled, while pixel
            // 5 gives -1.125 and is not.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) putPixel(img, x, y, c);
        }
}

void fillPolygon(Image& img, const std::vector<Point>& pts, Rgb c) {
    // Fewer than three points enclose no area.
    if (pts.size() < 3) return;
    double minY = pts[0].y, maxY = pts[0].y;
    for (const Point& p : pts) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    int y1 = std::min(img.h - 1, static_cast<int>(std::ceil(maxY)));
    std::vector<double> xs;
    for (int y = y0; y <= y1; ++y) {
        // Each scanline passes through the pixel centres of its row.
        double sy = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            const Point& a = pts[i];
            const Point& b = pts[(i + 1) % pts.size()];
            // The half-open test counts a vertex shared by two edges only once and skips
            // horizontal edges, which would otherwise divide by zero.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
                xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
        }
        std::sort(xs.begin(), xs.end());
        // The sorted crossings pair up as entry and exit, which is the even-odd rule.
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Only pixels whose centres lie inside the span are filled. For example, a span from
            // 2.0 to 5.0 gives xa = ceil(1.5) = 2 and xb = floor(4.5) = 4, so pixels 2..4 with
            // centres 2.5..4.5.
            int xa = static_cast<int>(std::ceil(xs[i] - 0.5));
            int xb = static_cast<int>(std::floor(xs[i + 1] - 0.5));
            for (int x = xa; x <= xb; ++x) putPixel(img, x, y, c);
        }
    }
}

void drawLine(Image& img, double x0, double y0, double x1, double y1, double width, Rgb c) {
    double r = width / 2.0;
    int bx0 = static_cast<int>(std::floor(std::min(x0, x1) - r)), bx1 = static_cast<int>(std::ceil(std::max(x0, x1) + r));
    int by0 = static_cast<int>(std::floor(std::min(y0, y1) - r)), by1 = static_cast<int>(std::ceil(std::max(y0, y1) + r));
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // Each pixel centre is projected onto the segment, with the projection clamped to the
            // ends, and filled when it lies within half the width. This gives round caps, and a
            // zero-length line becomes a disc.
            double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
            double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= r * r) putPixel(img, x, y, c);
        }
}

void blitImage(Image& dst, const Image& src, int dx, int dy, const Rgb* key) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            Rgb c = pixelAt(src, x, y);
            // The key must match exactly in all three channels.
            if (key && c == *key) continue;
            putPixel(dst, dx + x, dy + y, c);
        }
}

void shadeRect(Image& img, int x0, int y0, int x1, int y1, double f) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img.w);
    y1 = std::min(y1, img.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixelAt(img, x, y) = scaled(pixelAt(img, x, y), f);
}

// Rounds to the nearest integer and saturates at both ends.
static uint8_t clampByte(double v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(std::lround(v));
}

Rgb rgbClamp(double r, double g, double b) { return Rgb{clampByte(r), clampByte(g), clampByte(b)}; }

Rgb mix(Rgb a, Rgb b, double t) {
    // For example, mixing {0,0,0} towards {200,100,50} at t = 0.25 gives {50, 25, 13}, because
    // lround takes 12.5 away from zero.
    return rgbClamp(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}

Rgb scaled(Rgb c, double f) { return rgbClamp(c.r * f, c.g * f, c.b * f); }

Rgb safeOnWhite(Rgb c) {
    uint16_t v = toRgb565(c);
    if (v == 0xFFFF) c.g = 240;  // would vanish into the white key
    if (v == 0x00FF) c.r = 16;   // would count as transparent in the collision masks
    return c;
}

Rgb safeOnBlack(Rgb c) {
    // 0x0000 results when r < 8, g < 4 and b < 8; raising r to 8 makes r >> 3 equal 1.
    if (toRgb565(c) == 0x0000) c = Rgb{static_cast<uint8_t>(std::max<int>(c.r, 8)), c.g, c.b};
    return c;
}

// Low byte first: BMP fields are little-endian.
static void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
static void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::vector<uint8_t> encodeBmp(const Image& img) {
    // Rows are padded to a multiple of 4 bytes; for example, width 491 gives 1473 bytes, padded to
    // 1476.
    const uint32_t stride = (static_cast<uint32_t>(img.w) * 3 + 3) & ~3u;
    const uint32_t imageBytes = stride * static_cast<uint32_t>(img.h);
    std::vector<uint8_t> b;
    // 54 is the 14-byte file header plus the 40-byte info header.
    b.reserve(54 + imageBytes);
    b.push_back('B');
    b.push_back('M');
    put32(b, 54 + imageBytes);  // file size
    put32(b, 0);                // reserved
    put32(b, 54);               // offset of the pixel rows
    put32(b, 40);               // info header size
    put32(b, static_cast<uint32_t>(img.w));
    put32(b, static_cast<uint32_t>(img.h));  // positive: bottom-up
    put16(b, 1);                             // planes
    put16(b, 24);                            // bits per pixel
    put32(b, 0);                             // BI_RGB
    put32(b, imageBytes);
    put32(b, 2835);  // 72 dpi
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    // Bottom-up: the image's last row is written first.
    for (int y = img.h - 1; y >= 0; --y) {
        size_t rowStart = b.size();
        for (int x = 0; x < img.w; ++x) {
            Rgb c = pixelAt(img, x, y);
            // BMP stores each pixel as blue, green, red.
            b.push_back(c.b);
            b.push_back(c.g);
            b.push_back(c.r);
        }
        while (b.size() - rowStart < stride) b.push_back(0);
    }
    return b;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is called even after a short write so the handle is released; any failure of open,
    // write or close yields false, and a partial file may stay on disk.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}
