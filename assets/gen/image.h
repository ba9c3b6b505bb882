// Pictures in memory: 24-bit RGB images, simple drawing helpers and the BMP encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

inline bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(Rgb a, Rgb b) { return !(a == b); }

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMagenta{255, 0, 255};

struct Image {
    int w = 0;
    int h = 0;
    std::vector<Rgb> px;  // row-major, top row first
};

struct Point {
    double x, y;
};

Image makeImage(int w, int h, Rgb fill);
inline Rgb& pixelAt(Image& img, int x, int y) { return img.px[static_cast<size_t>(y) * img.w + x]; }
inline Rgb pixelAt(const Image& img, int x, int y) { return img.px[static_cast<size_t>(y) * img.w + x]; }
inline bool inside(const Image& img, int x, int y) { return x >= 0 && y >= 0 && x < img.w && y < img.h; }

void putPixel(Image& img, int x, int y, Rgb c);  // ignores points outside
void fillRect(Image& img, int x0, int y0, int x1, int y1, Rgb c);  // right/bottom exclusive, clipped
void fillEllipse(Image& img, double cx, double cy, double rx, double ry, Rgb c);
void fillPolygon(Image& img, const std::vector<Point>& pts, Rgb c);  // even-odd, pixel centres
void drawLine(Image& img, double x0, double y0, double x1, double y1, double width, Rgb c);
// Copies src onto dst at (dx, dy); pixels equal to *key are left out when key is given.
void blitImage(Image& dst, const Image& src, int dx, int dy, const Rgb* key);
// Multiplies every pixel of a rectangle by f (darkening when f < 1), optionally tinting towards t.
void shadeRect(Image& img, int x0, int y0, int x1, int y1, double f);

Rgb rgbClamp(double r, double g, double b);
Rgb mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b
Rgb scaled(Rgb c, double f);

// The game keeps its surfaces in RGB 5-6-5, reducing each channel by truncation.
inline uint16_t toRgb565(Rgb c) {
    return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}
// An object pixel on a white-keyed picture must not become white (0xFFFF) nor the
// mask's transparent value 0x00FF after reduction; these nudge a colour just enough.
Rgb safeOnWhite(Rgb c);
// An object pixel on a black-keyed picture must not become 0x0000.
Rgb safeOnBlack(Rgb c);

// 24-bit bottom-up Windows BMP with a 40-byte info header.
std::vector<uint8_t> encodeBmp(const Image& img);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
