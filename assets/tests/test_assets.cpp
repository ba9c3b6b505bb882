// Checks the generated pictures and sounds with small readers of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "font.h"

namespace {

// The asset directory comes from the WALZENRITT_ASSET_DIR macro; every loader below joins it with
// a file name, and the generator test compares fresh output with the copies found there.
const std::string kDir = WALZENRITT_ASSET_DIR;

// Reads a whole file into memory; a file that cannot be opened gives an empty vector, which the
// callers' size checks then report.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian reads at byte offset o with no bounds check, so callers test the length first;
// le32 joins two le16 halves, e.g. bytes 28 00 00 00 give 40, the header size checked below.
uint32_t le16(const std::vector<uint8_t>& b, size_t o) { return b[o] | (b[o + 1] << 8); }
uint32_t le32(const std::vector<uint8_t>& b, size_t o) { return le16(b, o) | (le16(b, o + 2) << 16); }

// ------------------------------------------------------------------ pictures

struct Picture {
    // rgb holds w * h pixels row by row; at() does no bounds check, so x must lie in 0..w-1 and y
    // in 0..h-1.
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * w + x]; }
};

// Reads a 24-bit uncompressed bottom-up BMP; fails the test on any other layout.
Picture loadBmp(const std::string& name) {
    // On a malformed file the Picture stays 0 x 0 with an empty rgb, so every caller checks
    // rgb.empty() or the size before indexing.
    Picture p;
    std::vector<uint8_t> b = readBytes(kDir + "/" + name + ".bmp");
    EXPECT_GE(b.size(), 54u) << name;
    if (b.size() < 54) return p;
    EXPECT_EQ(b[0], 'B') << name;
    EXPECT_EQ(b[1], 'M') << name;
    // The size field at offset 2 must equal the real file length.
    EXPECT_EQ(le32(b, 2), b.size()) << name << ": file size field";
    // Offset 10 says where the pixel rows begin.
    uint32_t offset = le32(b, 10);
    EXPECT_EQ(le32(b, 14), 40u) << name << ": BITMAPINFOHEADER";
    // Width and height are signed; a negative height would mean a top-down bitmap, which the check
    // below rejects.
    int32_t w = static_cast<int32_t>(le32(b, 18)), h = static_cast<int32_t>(le32(b, 22));
    EXPECT_GT(h, 0) << name << ": bottom-up";
    EXPECT_EQ(le16(b, 26), 1u) << name;
    EXPECT_EQ(le16(b, 28), 24u) << name << ": bits per pixel";
    EXPECT_EQ(le32(b, 30), 0u) << name << ": uncompressed";
    // Each row is padded to a multiple of four bytes: w = 21 gives 63 bytes, padded to 64; w = 491
    // gives 1473, padded to 1476.
    size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    // The file must end exactly after the last padded row.
    EXPECT_EQ(b.size(), offset + stride * h) << name;
    // Returning before any pixel is read keeps a short or oddly sized file from indexing past the
    // buffer.
    if (b.size() < offset + stride * h || w <= 0 || h <= 0) return p;
    p.w = w;
    p.h = h;
    p.rgb.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // The first row in the file is the bottom of the picture, so picture row y is read from
        // file row h - 1 - y.
        const uint8_t* row = &b[offset + stride * (h - 1 - y)];
        // Pixels are stored as B, G, R and are put back together as 0xRRGGBB.
        for (int x = 0; x < w; ++x)
            p.rgb[static_cast<size_t>(y) * w + x] = (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
    }
    return p;
}

// Keeps the top 5 bits of red, 6 of green and 5 of blue; white gives 0xFFFF, and so does 0xF8FCF8,
// so near-white object pixels fall onto a white key.
uint16_t rgb565(uint32_t c) {
    return static_cast<uint16_t>((((c >> 16) & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3));
}

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

struct Frame {
    // A rectangle in sheet pixels: top-left corner, then size.
    int x, y, w, h;
};

// Frame n of a 4 x 4 sheet (and frame 16 of the explosion at the end of row 3).
Frame frameOf(int n, int w, int h) {
    // With 150 x 100 frames, frame 15 sits at (450, 300), so frame 16 lies just right of it and
    // ends at x = 750, inside the 800-pixel sheet.
    if (n == 16) return {600, 300, w, h};
    // Row-major on a 4-wide grid: n = 6 with 90 x 60 frames gives (180, 60).
    return {w * (n % 4), h * (n / 4), w, h};
}

bool inAnyFrame(int x, int y, int frames, int w, int h) {
    // Only frames 0..frames-1 are tested; the callers below pass 16.
    for (int n = 0; n < frames; ++n) {
        Frame f = frameOf(n, w, h);
        if (x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h) return true;
    }
    return false;
}

struct Box {
    // The minimum starts very high and the maximum at -1, so the first content pixel sets all four
    // bounds; with count 0 the bounds keep these values and mean nothing.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
};

// Bounds are relative to the frame's top-left corner, so 0 means the content touches the left or
// top edge and f.w - 1 the right edge.
Box contentBox(const Picture& p, Frame f, uint32_t background) {
    Box b;
    for (int y = f.y; y < f.y + f.h; ++y)
        for (int x = f.x; x < f.x + f.w; ++x)
            if (p.at(x, y) != background) {
                b.minX = std::min(b.minX, x - f.x);
                b.maxX = std::max(b.maxX, x - f.x);
                b.minY = std::min(b.minY, y - f.y);
                b.maxY = std::max(b.maxY, y - f.y);
                ++b.count;
            }
    return b;
}

// Expected pixel size of each bitmap; a malformed file loads as 0 x 0 and so also fails here.
TEST(Pictures, HaveTheirSizes) {
    const struct {
        const char* name;
        int w, h;
    } cases[] = {
        {"BMP_STARTUP", 800, 600}, {"BMP_PANZER", 800, 600},     {"BMP_PANZERTURM", 800, 600}, {"BMP_GRAS", 200, 100},
        {"BMP_EXPLOSION", 800, 600}, {"BMP_MAUSZEIGER", 21, 21}, {"BMP_TEXT", 491, 231},       {"BMP_AUTO", 360, 240},
        {"BMP_PLATT", 360, 240},   {"BMP_TOPTIMELIST", 800, 600}, {"BMP_PLATTAUTO", 90, 60},    {"BMP_KRATER", 90, 60},
        {"BMP_END", 800, 600},     {"BMP_HANF", 150, 150},       {"BMP_HANF_PLATT", 150, 150},
    };
    for (const auto& c : cases) {
        Picture p = loadBmp(c.name);
        EXPECT_EQ(p.w, c.w) << c.name;
        EXPECT_EQ(p.h, c.h) << c.name;
    }
}

// The four vehicle sheets: white outside the frames and on every frame's border,
// and each frame well filled.
TEST(Pictures, VehicleSheetsHaveFramesOnWhite) {
    // Size of one frame per sheet; 4 x 4 frames of 180 x 140 cover 720 x 560 of the 800 x 600
    // sheet, and the rest must be white.
    const struct {
        const char* name;
        int w, h;
    } cases[] = {{"BMP_PANZER", 180, 140}, {"BMP_PANZERTURM", 180, 140}, {"BMP_AUTO", 90, 60}, {"BMP_PLATT", 90, 60}};
    for (const auto& c : cases) {
        Picture p = loadBmp(c.name);
        ASSERT_FALSE(p.rgb.empty()) << c.name;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (!inAnyFrame(x, y, 16, c.w, c.h)) {
                    // ASSERT stops at the first stray pixel rather than reporting thousands of
                    // them.
                    ASSERT_EQ(p.at(x, y), kWhite) << c.name << " at " << x << "," << y;
                }
        for (int n = 0; n < 16; ++n) {
            Frame f = frameOf(n, c.w, c.h);
            Box b = contentBox(p, f, kWhite);
            ASSERT_GT(b.count, 0) << c.name << " frame " << n;
            // These four checks demand at least one white pixel between the content and each edge
            // of its frame.
            EXPECT_GT(b.minX, 0) << c.name << " frame " << n << " touches its left edge";
            EXPECT_GT(b.minY, 0) << c.name << " frame " << n << " touches its top edge";
            EXPECT_LT(b.maxX, c.w - 1) << c.name << " frame " << n << " touches its right edge";
            EXPECT_LT(b.maxY, c.h - 1) << c.name << " frame " << n << " touches its bottom edge";
            if (std::string(c.name) != "BMP_PANZERTURM") {
                // Fill is the larger of the box's width and height fractions; a box 70 wide in a
                // 90-wide frame gives 0.78 and passes, however flat it is.
                double fill = std::max((b.maxX - b.minX + 1.0) / c.w, (b.maxY - b.minY + 1.0) / c.h);
                EXPECT_GE(fill, 0.75) << c.name << " frame " << n << " is small in its frame";
            }
        }
    }
}

// After the game's reduction to 5-6-5 no object pixel may turn into the colour key,
// nor into 0x00FF, which the collision masks treat as transparent; and no pale
// fringe may lie against a white key.
TEST(Pictures, ObjectPixelsSurviveTheReductionTo565) {
    const struct {
        const char* name;
        uint32_t key;
        // When set, pixels are also checked against 0x00FF, the value the collision masks skip.
        bool masked;
    } cases[] = {
        {"BMP_PANZER", kWhite, true},      {"BMP_PANZERTURM", kWhite, false}, {"BMP_AUTO", kWhite, true},
        {"BMP_PLATT", kWhite, false},      {"BMP_MAUSZEIGER", kWhite, false}, {"BMP_PLATTAUTO", kWhite, false},
        {"BMP_KRATER", kWhite, false},     {"BMP_HANF", kWhite, false},       {"BMP_HANF_PLATT", kWhite, false},
        {"BMP_EXPLOSION", kBlack, false},  {"BMP_TEXT", kBlack, false},
    };
    for (const auto& c : cases) {
        Picture p = loadBmp(c.name);
        ASSERT_FALSE(p.rgb.empty()) << c.name;
        // The key goes through the same reduction, so a collision is found whenever both reduce to
        // the same 5-6-5 value.
        const uint16_t key565 = rgb565(c.key);
        int turned = 0, maskHoles = 0, fringe = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                uint32_t v = p.at(x, y);
                // Pixels exactly equal to the key are background and are not checked.
                if (v == c.key) continue;
                // For example 0xFAFDFB reduces to 0xFFFF, the same as white, and would vanish in
                // the game.
                if (rgb565(v) == key565) ++turned;
                if (c.masked && rgb565(v) == 0x00FF) ++maskHoles;
                if (c.key == kWhite) {
                    // A neighbour is counted only when it lies inside the picture, so edge pixels
                    // compare against fewer than four.
                    bool nextToKey = (x > 0 && p.at(x - 1, y) == kWhite) || (x + 1 < p.w && p.at(x + 1, y) == kWhite) ||
                                     (y > 0 && p.at(x, y - 1) == kWhite) || (y + 1 < p.h && p.at(x, y + 1) == kWhite);
                    // Pale means all three channels are 232 or more; 0xF0F0F0 next to white counts
                    // as fringe, 0xE0F0F0 does not.
                    bool pale = ((v >> 16) & 0xFF) >= 232 && ((v >> 8) & 0xFF) >= 232 && (v & 0xFF) >= 232;
                    if (nextToKey && pale) ++fringe;
                }
            }
        EXPECT_EQ(turned, 0) << c.name << ": object pixels that become the key";
        EXPECT_EQ(maskHoles, 0) << c.name << ": object pixels that become 0x00FF";
        EXPECT_EQ(fringe, 0) << c.name << ": pale pixels against the white key";
    }
}

TEST(Pictures, PlainBackgrounds) {
    Picture canvas = loadBmp("BMP_PLATTAUTO");
    ASSERT_FALSE(canvas.rgb.empty());
    // The flat-car canvas must be white throughout.
    for (uint32_t v : canvas.rgb) ASSERT_EQ(v, kWhite);

    const char* onWhite[] = {"BMP_KRATER", "BMP_HANF", "BMP_HANF_PLATT", "BMP_MAUSZEIGER"};
    for (const char* name : onWhite) {
        Picture p = loadBmp(name);
        ASSERT_FALSE(p.rgb.empty()) << name;
        EXPECT_EQ(p.at(0, 0), kWhite) << name;
        EXPECT_EQ(p.at(p.w - 1, 0), kWhite) << name;
        EXPECT_EQ(p.at(0, p.h - 1), kWhite) << name;
        EXPECT_EQ(p.at(p.w - 1, p.h - 1), kWhite) << name;
        // Beyond white corners, more than a tenth of the pixels must be content; for the 21 x 21
        // pointer that means more than 44 (441 / 10 in integers).
        EXPECT_GT(contentBox(p, {0, 0, p.w, p.h}, kWhite).count, p.w * p.h / 10) << name;
    }
}

// The window icon: 64 x 64, 32 bits with an alpha mask; clear corners, a solid middle and a
// soft edge (a few half-covered pixels) round the round patch of meadow.
TEST(Pictures, WindowIconHasAnAlphaChannel) {
    std::vector<uint8_t> b = readBytes(kDir + "/IDI_ICON.bmp");
    // 14-byte file header, 108-byte BITMAPV4HEADER and 64 x 64 four-byte pixels: 16506 bytes, with
    // no room for a palette or gap.
    ASSERT_EQ(b.size(), 14u + 108 + 64 * 64 * 4);
    EXPECT_EQ(le32(b, 14), 108u);
    EXPECT_EQ(le32(b, 18), 64u);
    EXPECT_EQ(le32(b, 22), 64u);
    EXPECT_EQ(le16(b, 28), 32u);
    // Compression 3 is BI_BITFIELDS; the masks follow at 54, 58 and 62 for red, green and blue,
    // and 66 holds the alpha mask.
    EXPECT_EQ(le32(b, 30), 3u) << "bit fields";
    EXPECT_EQ(le32(b, 66), 0xFF000000u) << "alpha mask";
    // Rows are stored bottom-up and each pixel is B, G, R, A, so alpha is byte 3; (32, 32) is read
    // from file row 31.
    auto alpha = [&](int x, int y) { return b[14 + 108 + ((63 - y) * 64 + x) * 4 + 3]; };
    for (int c : {0, 63}) {
        EXPECT_EQ(alpha(c, 0), 0);
        EXPECT_EQ(alpha(c, 63), 0);
    }
    EXPECT_EQ(alpha(32, 32), 255);
    int soft = 0, solid = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            soft += alpha(x, y) > 0 && alpha(x, y) < 255;
            solid += alpha(x, y) == 255;
        }
    // More than half of the 4096 pixels (over 2048) must be opaque and more than 40 partly
    // covered.
    EXPECT_GT(solid, 64 * 64 / 2);
    EXPECT_GT(soft, 40);
}

// The Windows executable's icon: every size of the icon theme, each entry the very PNG.
TEST(Pictures, WindowsIconHoldsEverySizeAsItsPng) {
    std::vector<uint8_t> ico = readBytes(kDir + "/walzenritt.ico");
    ASSERT_GE(ico.size(), 6u);
    // ICONDIR: reserved word 0, type 1, then the entry count; 16-byte directory entries follow
    // from byte 6.
    EXPECT_EQ(le16(ico, 0), 0u);
    EXPECT_EQ(le16(ico, 2), 1u) << "an icon, not a cursor";
    const int sizes[] = {16, 32, 48, 64, 128, 256};
    ASSERT_EQ(le16(ico, 4), 6u);
    // The first image must start right after the six entries, at 6 + 96 = 102; each later one
    // right after the previous image.
    size_t end = 6 + 6 * 16;
    for (int i = 0; i < 6; ++i) {
        const size_t e = 6 + 16 * i;
        // The width and height bytes hold size & 0xFF, so the 256-pixel entry stores 0 in both.
        EXPECT_EQ(ico[e], sizes[i] & 0xFF) << sizes[i];
        EXPECT_EQ(ico[e + 1], sizes[i] & 0xFF) << sizes[i];
        // Offset 6 in an entry is the bit count.
        EXPECT_EQ(le16(ico, e + 6), 32u);
        const uint32_t size = le32(ico, e + 8), offset = le32(ico, e + 12);
        EXPECT_EQ(offset, end) << "entries follow each other";
        ASSERT_LE(offset + size, ico.size());
        const std::vector<uint8_t> png = readBytes(kDir + "/icon_" + std::to_string(sizes[i]) + ".png");
        // Each image must be byte for byte the matching icon_N.png file, of the length the entry
        // states.
        EXPECT_TRUE(std::equal(png.begin(), png.end(), ico.begin() + offset) && png.size() == size)
            << sizes[i];
        end = offset + size;
    }
    // No bytes may follow the last image.
    EXPECT_EQ(end, ico.size());
}

TEST(Pictures, PointerIsACrosshairCentredOnItsMiddlePixel) {
    Picture p = loadBmp("BMP_MAUSZEIGER");
    // With 21 pixels, row 10 and column 10 run through the middle.
    ASSERT_EQ(p.w, 21);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(p.at(i, 10), kBlack) << "horizontal line at " << i;
        EXPECT_EQ(p.at(10, i), kBlack) << "vertical line at " << i;
    }
    // three closed rings: a walk out from the centre just beside each line crosses three
    const int walks[4][4] = {{2, 0, 0, 1}, {-2, 0, 0, -1}, {0, -2, 1, 0}, {0, 2, -1, 0}};  // offset, step
    // Each walk starts two pixels beside a line and steps 10 pixels outward; walk 0 runs down
    // column 12 from y = 11 to 20.
    for (int dir = 0; dir < 4; ++dir) {
        int runs = 0;
        bool inRun = false;
        for (int i = 1; i <= 10; ++i) {
            int x = 10 + walks[dir][0] + i * walks[dir][2], y = 10 + walks[dir][1] + i * walks[dir][3];
            bool black = p.at(x, y) == kBlack;
            // A run is counted where black follows non-black, so a ring two pixels thick counts
            // once.
            if (black && !inRun) ++runs;
            inRun = black;
        }
        EXPECT_EQ(runs, 3) << "walk " << dir;
    }
    // Only pure black and pure white are allowed, so no grey edges.
    for (uint32_t v : p.rgb) EXPECT_TRUE(v == kBlack || v == kWhite);
}

TEST(Pictures, ExplosionGrowsFadesAndEndsEmpty) {
    Picture p = loadBmp("BMP_EXPLOSION");
    ASSERT_FALSE(p.rgb.empty());
    // The explosion sheet uses a black key and 150 x 100 frames.
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (!inAnyFrame(x, y, 16, 150, 100)) {
                ASSERT_EQ(p.at(x, y), kBlack) << "at " << x << "," << y;
            }
    std::vector<int> area;
    for (int n = 0; n < 16; ++n) {
        Box b = contentBox(p, frameOf(n, 150, 100), kBlack);
        area.push_back(b.count);
        ASSERT_GT(b.count, 0) << "frame " << n;
        EXPECT_GT(b.minX, 0) << "frame " << n;
        EXPECT_GT(b.minY, 0) << "frame " << n;
        EXPECT_LT(b.maxX, 149) << "frame " << n;
        EXPECT_LT(b.maxY, 99) << "frame " << n;
    }
    // Index of the largest frame area; on a tie the first one is taken.
    int peak = static_cast<int>(std::max_element(area.begin(), area.end()) - area.begin());
    // The first and last frames must each be under a third of the peak, and the peak must fall in
    // frames 3..12.
    EXPECT_LT(area[0] * 3, area[peak]) << "the fireball should grow";
    EXPECT_LT(area[15] * 3, area[peak]) << "the smoke should fade";
    EXPECT_GT(peak, 2);
    EXPECT_LT(peak, 13);
}

// Pressed flat, a car stays inside its own outline, pixel for pixel.
TEST(Pictures, FlattenedCarsLieInsideTheCarOutline) {
    // Both sheets share the 360 x 240 layout of 90 x 60 frames, so the same coordinates mean the
    // same frame.
    Picture car = loadBmp("BMP_AUTO"), flat = loadBmp("BMP_PLATT");
    ASSERT_FALSE(car.rgb.empty());
    ASSERT_FALSE(flat.rgb.empty());
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 360; ++x)
            if (flat.at(x, y) != kWhite) {
                ASSERT_NE(car.at(x, y), kWhite) << "at " << x << "," << y;
            }
    for (int n = 0; n < 16; ++n) {
        Frame f = frameOf(n, 90, 60);
        // In every frame the flat car must keep more than half as many pixels as the upright one.
        EXPECT_GT(contentBox(flat, f, kWhite).count * 2, contentBox(car, f, kWhite).count) << "frame " << n;
    }
}

constexpr double kPi = 3.14159265358979323846;

// Orientation (0..180 degrees, clockwise from east) of a frame's silhouette with the
// foreshortening undone, from its second moments.
double silhouetteAxis(const Picture& p, Frame f) {
    // First pass: the centroid. Dividing y by 0.7 stretches rows back up, so y = 70 counts as 100.
    double sx = 0, sy = 0, n = 0;
    for (int y = f.y; y < f.y + f.h; ++y)
        for (int x = f.x; x < f.x + f.w; ++x)
            if (p.at(x, y) != kWhite) {
                sx += x;
                sy += y / 0.7;
                ++n;
            }
    // With no content pixel n stays 0, and the means and the returned angle are NaN.
    double mx = sx / n, my = sy / n, cxx = 0, cyy = 0, cxy = 0;
    for (int y = f.y; y < f.y + f.h; ++y)
        for (int x = f.x; x < f.x + f.w; ++x)
            if (p.at(x, y) != kWhite) {
                double dx = x - mx, dy = y / 0.7 - my;
                cxx += dx * dx;
                cyy += dy * dy;
                cxy += dx * dy;
            }
    // Principal axis of the second moments, in -90..90 and then folded into 0..180; y grows
    // downward, so a positive angle turns clockwise. Equal cxx and cyy with positive cxy give
    // atan2(+, 0) = 90, halved to 45: pointing down-right.
    double a = 0.5 * std::atan2(2 * cxy, cxx - cyy) * 180 / kPi;
    return a < 0 ? a + 180 : a;
}

double angleGap(double a, double b, double period) {
    // Shortest distance on a circle of the given period: a = 175, b = 0, period 180 gives min(175,
    // 5) = 5.
    double d = std::fmod(std::fabs(a - b), period);
    return std::min(d, period - d);
}

// Frame n shows the vehicle heading n sixteenths of a turn clockwise from east.
TEST(Pictures, VehicleFramesFaceTheirHeading) {
    const struct {
        const char* name;
        int w, h;
    } cases[] = {{"BMP_PANZER", 180, 140}, {"BMP_AUTO", 90, 60}};
    for (const auto& c : cases) {
        Picture p = loadBmp(c.name);
        ASSERT_FALSE(p.rgb.empty());
        for (int n = 0; n < 16; ++n) {
            double axis = silhouetteAxis(p, frameOf(n, c.w, c.h));
            // An axis cannot tell front from back, hence period 180; frame n must lie within 9
            // degrees of n × 22.5.
            EXPECT_LT(angleGap(axis, n * 22.5, 180), 9.0) << c.name << " frame " << n << " lies at " << axis;
        }
    }
    // the barrel: the turret's farthest pixel from the pivot points along the heading
    Picture turret = loadBmp("BMP_PANZERTURM");
    ASSERT_FALSE(turret.rgb.empty());
    for (int n = 0; n < 16; ++n) {
        Frame f = frameOf(n, 180, 140);
        double best = -1, angle = 0;
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 180; ++x)
                if (turret.at(f.x + x, f.y + y) != kWhite) {
                    // The pivot is the frame centre in pixel-centre terms, (90.5, 70.5); dy is
                    // stretched as in silhouetteAxis, and the farthest pixel is taken as the
                    // barrel's tip, whose direction is compared over the full 360.
                    double dx = x + 0.5 - 90.5, dy = (y + 0.5 - 70.5) / 0.7;
                    double d = std::hypot(dx, dy);
                    if (d > best) {
                        best = d;
                        angle = std::atan2(dy, dx) * 180 / kPi;
                    }
                }
        EXPECT_LT(angleGap(angle, n * 22.5, 360), 8.0) << "turret frame " << n << " points at " << angle;
        // The tip must lie more than 70 stretched pixels from the pivot.
        EXPECT_GT(best, 70) << "turret frame " << n << ": barrel too short";
    }
}

// Hull and turret are drawn at the same rectangle: the turret, barrel aside, must sit
// on the hull whatever the two headings are.
TEST(Pictures, TurretSitsOnTheHullAtEveryHeading) {
    Picture hull = loadBmp("BMP_PANZER"), turret = loadBmp("BMP_PANZERTURM");
    ASSERT_FALSE(hull.rgb.empty());
    ASSERT_FALSE(turret.rgb.empty());
    for (int t = 0; t < 16; ++t) {
        Frame ft = frameOf(t, 180, 140);
        // Pixel (90, 70) of each turret frame must be drawn.
        EXPECT_NE(turret.at(ft.x + 90, ft.y + 70), kWhite) << "turret frame " << t << " has no pivot";
        for (int h = 0; h < 16; ++h) {
            Frame fh = frameOf(h, 180, 140);
            int near = 0, off = 0;
            for (int y = 0; y < 140; ++y)
                for (int x = 0; x < 180; ++x) {
                    if (turret.at(ft.x + x, ft.y + y) == kWhite) continue;
                    // Only turret pixels within 32 stretched pixels of the pivot count, which
                    // keeps the barrel out; each must land on hull in all 16 × 16 heading pairs.
                    if (std::hypot(x - 90.0, (y - 70.0) / 0.7) > 32) continue;
                    ++near;
                    if (hull.at(fh.x + x, fh.y + y) == kWhite) ++off;
                }
            // More than 500 such pixels, so the check cannot pass on a near-empty turret.
            EXPECT_GT(near, 500);
            EXPECT_EQ(off, 0) << "turret " << t << " over hull " << h;
        }
    }
}

TEST(Pictures, GlyphSheetHasEveryCharacterInItsCell) {
    Picture p = loadBmp("BMP_TEXT");
    ASSERT_EQ(p.w, 491);
    ASSERT_EQ(p.h, 231);
    for (int c = 0x20; c <= 0x5F; ++c) {
        // Cells are 24 x 46 on a 16-column grid starting at 0x20: 'A' (0x41) is column 1, row 2,
        // at (24, 92); the 64 characters fill 384 x 184.
        Frame cell{24 * (c % 16), 46 * (c / 16 - 2), 24, 46};
        int lit = contentBox(p, cell, kBlack).count;
        if (c == ' ')
            EXPECT_EQ(lit, 0) << "the space cell must be empty";
        else
            EXPECT_GT(lit, 20) << "no glyph for '" << static_cast<char>(c) << "'";
    }
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (x >= 384 || y >= 184) {
                ASSERT_EQ(p.at(x, y), kBlack) << "at " << x << "," << y;
            }
}

// The umlauts of the lettering are capitals: the whole A, O or U, as tall as every capital,
// with two dots above it (the end picture reads "DANKE FÜRS SPIELEN", never a small ü).
TEST(Pictures, UmlautsAreCapitalsWithDotsAbove) {
    const struct {
        unsigned char umlaut;
        char base;
    } cases[] = {{0xC4, 'A'}, {0xD6, 'O'}, {0xDC, 'U'}};
    for (const auto& c : cases) {
        const GlyphMask u = glyphMask(c.umlaut, 1, 1), b = glyphMask(static_cast<unsigned char>(c.base), 1, 1);
        // Both masks are read at the same row indices, with width 5: the umlaut is the 7 rows of a
        // capital plus GLYPH_ABOVE rows on top.
        ASSERT_EQ(u.h, 7 + GLYPH_ABOVE);
        ASSERT_EQ(u.w, 5);
        // Below the dots, the capital itself.
        for (int y = GLYPH_ABOVE; y < u.h; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(u.on[y * 5 + x], b.on[y * 5 + x]) << c.base << " at " << x << "," << y;
        // Two dots in the top row, a gap below them; a capital without umlaut has neither.
        for (int x = 0; x < 5; ++x) {
            // Top row: dots only in columns 1 and 3; row 1 must be blank, and so must the plain
            // capital's top row.
            EXPECT_EQ(u.on[x], x == 1 || x == 3 ? 1 : 0) << c.base << " dot row at " << x;
            EXPECT_EQ(u.on[5 + x], 0) << c.base;
            EXPECT_EQ(b.on[x], 0) << c.base;
        }
    }
}

// The grass tile repeats without a seam: the step across the wrap is no larger than
// the step between neighbouring pixels inside the tile.
TEST(Pictures, GrassTilesWithoutASeam) {
    Picture p = loadBmp("BMP_GRAS");
    ASSERT_EQ(p.w, 200);
    ASSERT_EQ(p.h, 100);
    // Sum of the absolute differences of the three 8-bit channels, from 0 to 765.
    auto diff = [&](int x0, int y0, int x1, int y1) {
        uint32_t a = p.at(x0, y0), b = p.at(x1, y1);
        double d = 0;
        for (int s = 0; s < 24; s += 8) d += std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF));
        return d;
    };
    double inner = 0, seam = 0;
    for (int y = 0; y < 100; ++y) {
        // Inner adds each row's mean neighbour step (199 steps); seam adds each row's single wrap
        // step, so both totals cover 100 rows and the seam may be at most 1.3 times the inner.
        for (int x = 0; x + 1 < 200; ++x) inner += diff(x, y, x + 1, y) / 199;
        seam += diff(199, y, 0, y);
    }
    EXPECT_LT(seam, inner * 1.3) << "left and right edges do not meet";
    inner = seam = 0;
    for (int x = 0; x < 200; ++x) {
        // Same vertically: 99 steps per column against one wrap step, over 200 columns.
        for (int y = 0; y + 1 < 100; ++y) inner += diff(x, y, x, y + 1) / 99;
        seam += diff(x, 99, x, 0);
    }
    EXPECT_LT(seam, inner * 1.3) << "top and bottom edges do not meet";
}

// The best-times rows are drawn in light blue on the picture: their places must be dark.
TEST(Pictures, BestTimesRowsLieOnADarkBackdrop) {
    Picture p = loadBmp("BMP_TOPTIMELIST");
    ASSERT_EQ(p.w, 800);
    for (int y = 200; y < 430; ++y)
        for (int x = 30; x < 744; ++x) {
            uint32_t v = p.at(x, y);
            // Weights 3:6:1 in tenths: 0x404040 gives 64 and passes, 0x505050 gives 80 and fails.
            int luma = (((v >> 16) & 0xFF) * 3 + ((v >> 8) & 0xFF) * 6 + (v & 0xFF)) / 10;
            ASSERT_LT(luma, 70) << "at " << x << "," << y;
        }
}

// ------------------------------------------------------------------ sounds

struct Chunk {
    std::string id;
    // Size as written in the chunk header, not counting the pad byte.
    uint32_t size;
    // Offset of the chunk's first body byte in Wave::bytes.
    size_t body;
};

struct Wave {
    std::vector<uint8_t> bytes;
    std::vector<Chunk> chunks;
};

Wave loadWave(const std::string& name) {
    Wave w;
    w.bytes = readBytes(kDir + "/" + name + ".wav");
    const std::vector<uint8_t>& b = w.bytes;
    EXPECT_GE(b.size(), 12u) << name;
    if (b.size() < 12) return w;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << name;
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE") << name;
    // The RIFF length counts everything after its first 8 bytes.
    EXPECT_EQ(le32(b, 4), b.size() - 8) << name << ": RIFF length";
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        Chunk c{std::string(b.begin() + pos, b.begin() + pos + 4), le32(b, pos + 4), pos + 8};
        w.chunks.push_back(c);
        // Odd-sized bodies are followed by a pad byte, so the next chunk starts at the size
        // rounded up to even: size 7 gives body + 8.
        pos = c.body + ((c.size + 1) & ~1u);
    }
    // Trailing bytes, or a chunk claiming more than the file holds, leave pos unequal to the
    // length.
    EXPECT_EQ(pos, b.size()) << name << ": chunks do not end with the file";
    return w;
}

// Returns the first chunk with that id, or nullptr; of the two LIST chunks only the first is
// reachable.
const Chunk* findChunk(const Wave& w, const std::string& id) {
    for (const Chunk& c : w.chunks)
        if (c.id == id) return &c;
    return nullptr;
}

struct SoundCase {
    const char* name;
    int channels, rate;
    // Byte length of the data chunk; at 8 bits per sample the frame count is dataBytes / channels.
    uint32_t dataBytes;
    std::vector<std::string> layout;  // chunk ids in order
    uint32_t fmtSize;
    // Chooses which ending test applies: a loop must meet its start, a one-shot must end near 128.
    bool loops;
};

const std::vector<SoundCase>& soundCases() {
    // Built once on first call; e.g. WAV_ABSCHUSS holds 35280 / 2 = 17640 frames, 0.8 s at 22050
    // Hz.
    static const std::vector<SoundCase> cases = {
        {"WAV_MUSIC", 1, 16000, 2424790, {"fmt ", "data"}, 16, true},
        {"WAV_RAUPE", 2, 11025, 123480, {"fmt ", "fact", "data", "smpl", "cue ", "LIST", "LIST", "muma"}, 18, true},
        {"WAV_ABSCHUSS", 2, 22050, 35280, {"fmt ", "fact", "data"}, 18, false},
        {"WAV_TURM", 2, 44100, 70560, {"fmt ", "fact", "data"}, 50, true},
        {"WAV_EXPLOSION", 2, 22050, 70560, {"fmt ", "fact", "data"}, 18, false},
        {"WAV_KNISTERN", 2, 44100, 52920, {"fmt ", "fact", "data"}, 18, true},
        {"WAV_HANF", 2, 22050, 114660, {"fmt ", "fact", "data"}, 18, false},
    };
    return cases;
}

TEST(Sounds, HaveTheirFormatsAndChunkLayouts) {
    for (const SoundCase& c : soundCases()) {
        Wave w = loadWave(c.name);
        std::vector<std::string> ids;
        for (const Chunk& ch : w.chunks) ids.push_back(ch.id);
        EXPECT_EQ(ids, c.layout) << c.name;
        const Chunk* fmt = findChunk(w, "fmt ");
        const Chunk* data = findChunk(w, "data");
        ASSERT_TRUE(fmt && data) << c.name;
        const std::vector<uint8_t>& b = w.bytes;
        EXPECT_EQ(fmt->size, c.fmtSize) << c.name;
        // Format tag 1 is integer PCM.
        EXPECT_EQ(le16(b, fmt->body), 1u) << c.name << ": PCM";
        EXPECT_EQ(le16(b, fmt->body + 2), static_cast<uint32_t>(c.channels)) << c.name;
        EXPECT_EQ(le32(b, fmt->body + 4), static_cast<uint32_t>(c.rate)) << c.name;
        // One byte per sample, so byte rate is rate × channels: 88200 for WAV_TURM.
        EXPECT_EQ(le32(b, fmt->body + 8), static_cast<uint32_t>(c.rate * c.channels)) << c.name << ": byte rate";
        EXPECT_EQ(le16(b, fmt->body + 12), static_cast<uint32_t>(c.channels)) << c.name << ": block align";
        EXPECT_EQ(le16(b, fmt->body + 14), 8u) << c.name << ": bits";
        if (c.fmtSize > 16) {
            // cbSize is the fmt size minus 18: 0 for the 18-byte form, 32 for the 50-byte one.
            EXPECT_EQ(le16(b, fmt->body + 16), c.fmtSize - 18) << c.name << ": cbSize";
        }
        EXPECT_EQ(data->size, c.dataBytes) << c.name;
        if (const Chunk* fact = findChunk(w, "fact")) {
            EXPECT_EQ(fact->size, 4u) << c.name;
            // Fact holds frames per channel: 123480 / 2 = 61740 for WAV_RAUPE.
            EXPECT_EQ(le32(b, fact->body), c.dataBytes / c.channels) << c.name << ": fact frame count";
        }
    }
}

// Every sound is audible; one-shots end in silence, loops run into their start
// without a jump.
TEST(Sounds, AreAudibleAndEndCleanly) {
    for (const SoundCase& c : soundCases()) {
        Wave w = loadWave(c.name);
        const Chunk* data = findChunk(w, "data");
        ASSERT_TRUE(data) << c.name;
        // Samples are unsigned with silence at 128, interleaved by channel.
        const uint8_t* s = &w.bytes[data->body];
        const size_t frames = data->size / c.channels;
        int peak = 0;
        // Peak distance from 128 over all channels together.
        for (size_t i = 0; i < data->size; ++i) peak = std::max(peak, std::abs(s[i] - 128));
        // The music is mastered well below the effects.
        EXPECT_GT(peak, std::string(c.name) == "WAV_MUSIC" ? 24 : 64) << c.name << " is too quiet";
        for (int ch = 0; ch < c.channels; ++ch) {
            // Sample of frame i in the current channel.
            auto at = [&](size_t i) { return static_cast<int>(s[i * c.channels + ch]); };
            if (c.loops) {
                double step = 0;
                // A loop's jump from last to first sample may be at most four times the mean
                // neighbour step plus 2: a mean step of 1.5 allows 8.
                for (size_t i = 1; i < frames; ++i) step += std::abs(at(i) - at(i - 1));
                step /= frames - 1;
                EXPECT_LE(std::abs(at(0) - at(frames - 1)), 4 * step + 2) << c.name << " clicks at its loop point";
            } else {
                // A one-shot's last 20 frames must stay within 2 of silence.
                for (size_t i = frames - 20; i < frames; ++i) EXPECT_NEAR(at(i), 128, 2) << c.name << " ends with a click";
            }
        }
    }
}

// Power spectrum of a mono signal, averaged over blocks of 4096 with a Hann window.
std::vector<double> spectrum(const std::vector<double>& x) {
    // n must be a power of two for the radix-2 transform; samples after the last full block are
    // dropped, and input shorter than 4096 gives all zeros.
    const size_t n = 4096;
    std::vector<double> power(n / 2 + 1, 0.0);
    for (size_t start = 0; start + n <= x.size(); start += n) {
        std::vector<double> re(n), im(n, 0.0);
        // Hann window, zero at the block's start, so block edges do not smear the spectrum.
        for (size_t i = 0; i < n; ++i) re[i] = x[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
        // j tracks i with its bits reversed; swapping only when i < j exchanges each pair once.
        for (size_t i = 1, j = 0; i < n; ++i) {  // bit reversal
            size_t bit = n >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j |= bit;
            if (i < j) std::swap(re[i], re[j]), std::swap(im[i], im[j]);
        }
        // Butterfly stages of length 2, 4, …, n, each with twiddle factor e^(-2πik/len).
        for (size_t len = 2; len <= n; len <<= 1) {
            const double a = -2 * M_PI / len;
            for (size_t i = 0; i < n; i += len)
                for (size_t k = 0; k < len / 2; ++k) {
                    const double wr = std::cos(a * k), wi = std::sin(a * k);
                    const size_t p = i + k, q = p + len / 2;
                    const double tr = re[q] * wr - im[q] * wi, ti = re[q] * wi + im[q] * wr;
                    re[q] = re[p] - tr, im[q] = im[p] - ti;
                    re[p] += tr, im[p] += ti;
                }
        }
        // Only bins 0..n/2 are kept, since a real signal's upper half mirrors them; powers are
        // summed over blocks, which leaves the ratios below unchanged.
        for (size_t k = 0; k <= n / 2; ++k) power[k] += re[k] * re[k] + im[k] * im[k];
    }
    return power;
}

// The music is for laptop speakers too: no DC offset, at most a quarter of its energy
// below 100 Hz (where small speakers give nothing), a clear part above 2 kHz, and
// mastered well below full scale, under the effects.
TEST(Sounds, MusicSuitsSmallSpeakers) {
    Wave w = loadWave("WAV_MUSIC");
    const Chunk* data = findChunk(w, "data");
    ASSERT_TRUE(data);
    std::vector<double> x(data->size);
    double mean = 0, sumSquares = 0, peak = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // 128 maps to 0, 0 to -1 and 255 to 0.992.
        x[i] = (w.bytes[data->body + i] - 128) / 128.0;
        mean += x[i];
        sumSquares += x[i] * x[i];
        peak = std::max(peak, std::fabs(x[i]));
    }
    mean /= x.size();
    EXPECT_LT(std::fabs(mean), 0.002) << "DC offset";
    const std::vector<double> p = spectrum(x);
    double total = 0, low = 0, high = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        // Bin k lies at k × 16000 / 4096 ≈ 3.9 Hz × k, so bins 0..25 fall below 100 Hz and bins
        // from 513 above 2 kHz.
        const double hz = k * 16000.0 / 4096;
        total += p[k];
        if (hz < 100) low += p[k];
        if (hz > 2000) high += p[k];
    }
    EXPECT_LE(low / total, 0.25) << "energy below 100 Hz";
    EXPECT_GE(high / total, 0.10) << "energy above 2 kHz";
    // RMS in dBFS from the mean square (10 log10), peak from amplitude (20 log10); -6 dBFS is
    // about half of full scale, and RMS must lie between -23 and -20.
    const double rmsDb = 10 * std::log10(sumSquares / x.size()), peakDb = 20 * std::log10(peak);
    EXPECT_NEAR(rmsDb, -21.5, 1.5);
    EXPECT_LT(peakDb, -6);
    // Prints the measured figures on every run, passing or not.
    std::printf("music: DC %.4f, below 100 Hz %.1f%%, above 2 kHz %.1f%%, RMS %.1f dBFS, peak %.1f dBFS\n", mean,
                100 * low / total, 100 * high / total, rmsDb, peakDb);
}

// ------------------------------------------------------------------ the generator

TEST(Generator, GivesTheSameBytesEveryRun) {
    std::vector<std::string> dirs;
    for (int run = 0; run < 2; ++run) {
        // mkdtemp fills in the XXXXXX in place, so tmpl then names the created directory.
        char tmpl[] = "/tmp/walzenritt_assets_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dirs.push_back(tmpl);
        // The generator path is quoted and its output discarded; a nonzero result from system
        // fails the run.
        std::string cmd = std::string("\"") + WALZENRITT_ASSETGEN + "\" " + tmpl + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    const char* names[] = {"BMP_STARTUP.bmp",   "BMP_PANZER.bmp",   "BMP_PANZERTURM.bmp", "BMP_GRAS.bmp",
                           "BMP_EXPLOSION.bmp", "BMP_MAUSZEIGER.bmp", "BMP_TEXT.bmp",     "BMP_AUTO.bmp",
                           "BMP_PLATT.bmp",     "BMP_TOPTIMELIST.bmp", "BMP_PLATTAUTO.bmp", "BMP_KRATER.bmp",
                           "BMP_END.bmp",       "BMP_HANF.bmp",     "BMP_HANF_PLATT.bmp", "IDI_ICON.bmp",
                           "WAV_MUSIC.wav",     "WAV_RAUPE.wav",    "WAV_ABSCHUSS.wav",   "WAV_TURM.wav",
                           "WAV_EXPLOSION.wav", "WAV_KNISTERN.wav", "WAV_HANF.wav",
                           "icon_16.png",       "icon_32.png",      "icon_48.png",        "icon_64.png",
                           "icon_128.png",      "icon_256.png",     "walzenritt.ico"};
    for (const char* name : names) {
        std::vector<uint8_t> a = readBytes(dirs[0] + "/" + name), b = readBytes(dirs[1] + "/" + name);
        std::vector<uint8_t> built = readBytes(kDir + "/" + name);
        // Two missing files would compare equal, so an empty first copy fails here on its own.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name << " differs between two runs";
        EXPECT_TRUE(a == built) << name << " differs from the build's copy";
    }
    for (const std::string& d : dirs) {
        for (const char* name : names) std::remove((d + "/" + name).c_str());
        // rmdir removes only an empty directory, so any file beyond those listed leaves it in
        // place.
        rmdir(d.c_str());
    }
}

}  // namespace
