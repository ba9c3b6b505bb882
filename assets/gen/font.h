// The game's own 5 x 7 bitmap font, enlarged with smoothed diagonals for the glyph
// sheet and for the lettering of the full-screen pictures.
#pragma once

#include <string>
#include <vector>

#include "image.h"

// Rows of a glyph, top first, 5 characters each ('#' set). Null for a code without
// glyph. Besides 0x20..0x5F there are the capital umlauts 0xC4, 0xD6, 0xDC (Latin-1): their
// rows are the capital's, A, O, U, and their dots sit above the capitals' height.
const char* const* glyphRows(unsigned char code);

// Font rows above a glyph's seven: a gap and the row of the umlauts' dots.
enum { GLYPH_ABOVE = 2 };

struct GlyphMask {
    int w = 0, h = 0;
    std::vector<unsigned char> on;  // w * h, 1 where the glyph is
};

// The glyph enlarged to blocks of bx by by pixels, with filled inner corners on
// diagonal strokes and cut outer corners, so that it reads smoothly when large. The mask is
// (7 + GLYPH_ABOVE) blocks high: the glyph's seven rows start GLYPH_ABOVE blocks down.
GlyphMask glyphMask(unsigned char code, int bx, int by);

struct TextStyle {
    int bx = 4, by = 5;       // block size of one font pixel
    int spacing = 4;          // extra pixels between characters
    Rgb top{}, bottom{};      // face colour, vertical gradient
    Rgb highlight{};          // one-pixel light edge on the top left of strokes
    bool useHighlight = false;
    Rgb shadow{};             // drop shadow
    int shadowDx = 0, shadowDy = 0;
    Rgb outline{};            // outline around face and shadow
    int outline_px = 0;
};

int textWidth(const std::string& text, const TextStyle& style);
// Draws text with its top-left face corner at (x, y) (an umlaut's dots go above y).
void drawText(Image& img, const std::string& text, int x, int y, const TextStyle& style);
void drawTextCentred(Image& img, const std::string& text, int centreX, int y, const TextStyle& style);

// The glyph sheet: 491 x 231, cells of 24 x 46 in 16 columns on black, the cell of
// code c at column c % 16 and row c / 16 - 2.
Image makeGlyphSheet();
