// text.cpp -- the large bitmap font cut from BMP_TEXT, and the meadow under every frame
#include <cstring>

#include "gfx/text.h"

enum { GLYPH_W = 24, GLYPH_H = 46, TILE_W = 200, TILE_H = 100 };

int Text_bitmap(const char* text, int32_t x, int32_t y, int alignLeft, Surface* target) {
  const int32_t n = (int32_t)std::strlen(text);
  if (alignLeft == 0) x -= (n - 1) * GLYPH_W;

  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = (uint8_t)text[i];
    // Low four bits pick the column, high four bits less two the row. Codes below 0x20
    // and from 0x70 land outside the sheet, and the copy refuses them.
    const int32_t column = c % 16;
    const int32_t row = c / 16 - 2;
    const Rect source = {GLYPH_W * column, GLYPH_H * row, GLYPH_W * column + GLYPH_W,
                         GLYPH_H * row + GLYPH_H};
    const Rect dest = {x + GLYPH_W * i, y, x + GLYPH_W * i + GLYPH_W, y + GLYPH_H};
    if (Surface_blit(target, &dest, bmpText, &source, 1) != 0) return 0;
  }
  return 1;
}

int Background_draw(Surface* target) {
  const Rect source = {0, 0, TILE_W, TILE_H};
  for (int32_t i = 0; i < 4; ++i) {
    for (int32_t j = 0; j < 6; ++j) {
      const Rect dest = {TILE_W * i, TILE_H * j, TILE_W * i + TILE_W, TILE_H * j + TILE_H};
      if (Surface_blit(target, &dest, bmpGras, &source, 0) != 0) return 0;
    }
  }
  return 1;
}
