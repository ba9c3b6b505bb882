/*
 * Turns a built-in 5 by 7 pixel font into scaled masks and paints strings with them into an Image.
 * glyphRows finds a character's rows, borrowing the base capital's rows for an umlaut. glyphMask
 * scales those rows by bx and by, cutting outer corners and filling the inner corners of
 * diagonals. drawText puts the masks of a whole string into one face buffer, then paints gradient,
 * highlight, shadow and outline from that buffer. textWidth and drawTextCentred lay text out, and
 * makeGlyphSheet draws '!' to '_' into a grid of 24 by 46 cells.
 */
#include "font.h"

#include <algorithm>

namespace {

// One character: seven rows, top first, each five columns wide, where '#' is set and '.' is clear.
struct GlyphDef {
    unsigned char code;
    const char* rows[7];
};

// Searched one entry at a time. Only ' ' to '_' are listed, so lowercase and other characters get
// no rows and come out blank.
const GlyphDef kGlyphs[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'"', {".#.#.", ".#.#.", ".#.#.", ".....", ".....", ".....", "....."}},
    {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {';', {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'@', {".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
    {'\\', {".....", "#....", ".#...", "..#..", "...#.", "....#", "....."}},
    {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
    {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
};

// The capital umlauts (Latin-1): the whole capital with two dots above the capital's height.
const struct {
    // code is the umlaut's Latin-1 value, and base is the listed capital whose rows it reuses.
    unsigned char code, base;
} kUmlauts[] = {{0xC4, 'A'}, {0xD6, 'O'}, {0xDC, 'U'}};

// Checked on the character as given, because glyphRows swaps an umlaut for its base and the dots
// would be lost.
bool hasDots(unsigned char code) {
    for (const auto& u : kUmlauts)
        if (u.code == code) return true;
    return false;
}

// Rows 0..6 are the glyph's; the dots of an umlaut sit in row -2 (columns 1 and 3).
bool bitAt(const char* const* rows, bool dots, int i, int j) {
    // Anything outside the 5 columns, or outside rows -GLYPH_ABOVE to 6, reads as clear. This lets
    // the neighbour tests at a glyph's edge skip their own bounds checks.
    if (i < 0 || i >= 5 || j < -GLYPH_ABOVE || j >= 7) return false;
    // Only the topmost row above the glyph can hold dots. The rows between the dots and the letter
    // stay clear, which leaves a gap.
    if (j < 0) return dots && j == -GLYPH_ABOVE && (i == 1 || i == 3);
    return rows[j][i] == '#';
}

}  // namespace

// Returns nullptr for a character with no glyph.
const char* const* glyphRows(unsigned char code) {
    for (const auto& u : kUmlauts)
        if (u.code == code) code = u.base;
    for (const GlyphDef& g : kGlyphs)
        if (g.code == code) return g.rows;
    return nullptr;
}

// The mask is always 5*bx by (7+GLYPH_ABOVE)*by, stored row by row, even for an unknown character,
// so drawText can index it without checks.
GlyphMask glyphMask(unsigned char code, int bx, int by) {
    GlyphMask m;
    m.w = 5 * bx;
    m.h = (7 + GLYPH_ABOVE) * by;
    m.on.assign(static_cast<size_t>(m.w) * m.h, 0);
    const char* const* rows = glyphRows(code);
    if (!rows) return m;
    const bool dots = hasDots(code);
    const double cut = 0.5;  // leg of the corner triangles, in font pixels
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            // Each output pixel samples the centre of its area in font-pixel units. i and j give
            // the font pixel, and ax and ay the place within it, from 0 to 1. Example, bx=4 and
            // x=3: fx=0.875, i=0, ax=0.875.
            double fx = (x + 0.5) / bx, fy = (y + 0.5) / by;
            int i = static_cast<int>(fx), j = static_cast<int>(fy);
            double ax = fx - i, ay = fy - j;
            // Shifted so that row 0 is the glyph's top row; the umlaut dots then fall at negative
            // j.
            j -= GLYPH_ABOVE;
            bool set = bitAt(rows, dots, i, j);
            bool result = set;
            // cx+cy is the distance, along x plus along y, from the sample to one corner of its
            // font pixel. Only a triangle with legs of 0.5 font pixels at each corner is changed.
            // Example: ax=0.875 gives cx=0.125 at the right corner; with by=5 and y=0, ay=0.1, so
            // 0.225<0.5 and the sample counts as near.
            for (int dy = -1; dy <= 1; dy += 2)
                for (int dx = -1; dx <= 1; dx += 2) {
                    double cx = dx > 0 ? 1 - ax : ax;
                    double cy = dy > 0 ? 1 - ay : ay;
                    bool nearCorner = cx + cy < cut;
                    if (!nearCorner) continue;
                    bool h = bitAt(rows, dots, i + dx, j), v = bitAt(rows, dots, i, j + dy),
                         d = bitAt(rows, dots, i + dx, j + dy);
                    if (set && !h && !v && !d) result = false;  // round off an outer corner
                    // A clear pixel whose horizontal and vertical neighbours on this side are both
                    // set gets the corner triangle, which joins a diagonal stroke into a
                    // continuous edge.
                    if (!set && h && v) result = true;          // fill the inner corner of a diagonal
                }
            m.on[static_cast<size_t>(y) * m.w + x] = result ? 1 : 0;
        }
    return m;
}

// Spacing goes between glyphs but not after the last one. Example: bx=4 and spacing=2 give "AB" =
// 2*22-2 = 42.
int textWidth(const std::string& text, const TextStyle& style) {
    if (text.empty()) return 0;
    return static_cast<int>(text.size()) * (5 * style.bx + style.spacing) - style.spacing;
}

void drawText(Image& img, const std::string& text, int x, int y, const TextStyle& s) {
    const int adv = 5 * s.bx + s.spacing;
    // The face starts `above` pixels over (x, y): room for the dots of an umlaut.
    const int gw = 5 * s.bx, gh = 7 * s.by, above = GLYPH_ABOVE * s.by;
    // Paint in layers over the whole string so that outlines never cover a neighbour's face.
    const int pad = s.outline_px + std::max(std::abs(s.shadowDx), std::abs(s.shadowDy)) + 1;
    // The buffer covers the whole string plus pad on every side, so shadow offsets and the outline
    // radius stay inside it. Its origin maps to image point (x-pad, y-above-pad).
    const int W = static_cast<int>(text.size()) * adv + 2 * pad, H = above + gh + 2 * pad;
    std::vector<unsigned char> face(static_cast<size_t>(W) * H, 0);
    for (size_t k = 0; k < text.size(); ++k) {
        GlyphMask g = glyphMask(static_cast<unsigned char>(text[k]), s.bx, s.by);
        int ox = pad + static_cast<int>(k) * adv;
        for (int gy = 0; gy < above + gh; ++gy)
            for (int gx = 0; gx < gw; ++gx)
                if (g.on[static_cast<size_t>(gy) * gw + gx]) face[static_cast<size_t>(gy + pad) * W + gx + ox] = 1;
    }
    // Points outside the buffer read as clear.
    auto faceAt = [&](int fx, int fy) {
        return fx >= 0 && fy >= 0 && fx < W && fy < H && face[static_cast<size_t>(fy) * W + fx];
    };
    // A shadow pixel is one the face would cover if moved by (shadowDx, shadowDy). When both
    // offsets are zero there is no shadow.
    auto shadowAt = [&](int fx, int fy) {
        return (s.shadowDx || s.shadowDy) && faceAt(fx - s.shadowDx, fy - s.shadowDy);
    };
    const int r = s.outline_px;
    // Each pixel gets face, else shadow, else outline. The outline therefore only fills clear
    // pixels near the face or the shadow.
    for (int fy = 0; fy < H; ++fy)
        for (int fx = 0; fx < W; ++fx) {
            int px = x - pad + fx, py = y - above - pad + fy;
            if (faceAt(fx, fy)) {
                // t runs from 0 on the glyph's top row to 1 on its bottom row. Umlaut dots give
                // negative t, which is clamped to the top colour. Example, gh=35: the row 17 below
                // the top gives t=0.5.
                double t = gh > 1 ? static_cast<double>(fy - above - pad) / (gh - 1) : 0.0;
                Rgb c = mix(s.top, s.bottom, std::clamp(t, 0.0, 1.0));
                // Face pixels with a clear pixel above or to the left, which are the top and left
                // edges, take the highlight colour.
                if (s.useHighlight && (!faceAt(fx, fy - 1) || !faceAt(fx - 1, fy))) c = s.highlight;
                putPixel(img, px, py, c);
            } else if (shadowAt(fx, fy)) {
                putPixel(img, px, py, s.shadow);
            } else if (r > 0) {
                bool near = false;
                for (int dy = -r; dy <= r && !near; ++dy)
                    for (int dx = -r; dx <= r && !near; ++dx)
                        if (dx * dx + dy * dy <= r * r + r && (faceAt(fx + dx, fy + dy) || shadowAt(fx + dx, fy + dy)))
                            near = true;
                if (near) putPixel(img, px, py, s.outline);
            }
        }
}

// Integer halving: an odd width puts the text half a pixel to the left of centre.
void drawTextCentred(Image& img, const std::string& text, int centreX, int y, const TextStyle& style) {
    drawText(img, text, centreX - textWidth(text, style) / 2, y, style);
}

Image makeGlyphSheet() {
    Image sheet = makeImage(491, 231, kBlack);
    TextStyle s;
    s.bx = 4;
    s.by = 5;
    s.spacing = 0;
    s.top = Rgb{200, 232, 255};
    s.bottom = Rgb{96, 160, 236};
    s.highlight = Rgb{232, 246, 255};
    s.useHighlight = true;
    s.shadow = Rgb{112, 118, 130};  // the grey shade
    s.shadowDx = 2;
    s.shadowDy = 2;
    // Column c%16 and row c/16-2: '!' (0x21) goes to column 1, row 0, and '_' (0x5F) to column 15,
    // row 3. The space character's cell stays black.
    for (int c = 0x21; c <= 0x5F; ++c) {
        int col = c % 16, row = c / 16 - 2;
        // 20 x 35 glyph with its shade, inside the 24 x 46 cell
        drawText(sheet, std::string(1, static_cast<char>(c)), 24 * col + 1, 46 * row + 5, s);
    }
    return sheet;
}
