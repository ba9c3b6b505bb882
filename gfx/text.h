// text.h -- the built-in pixel font, the large bitmap font and the meadow tiles
#pragma once
#include <cstdint>

#include "gfx/display.h"

// Pixel font: pen at x, baseline y, one colour, straight into the locked surface. Always 1.
int Text_pixel(int32_t x, int32_t y, uint16_t colour, Surface* surface, const char* text);
// Bitmap font from BMP_TEXT: 24 x 46 cells; alignLeft 0 puts the last cell at x.
int Text_bitmap(const char* text, int32_t x, int32_t y, int alignLeft, Surface* target);
// The 24 grass tiles over the whole 800 x 600 target.
int Background_draw(Surface* target);
