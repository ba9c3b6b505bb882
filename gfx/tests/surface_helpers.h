// surface_helpers.h -- small surfaces for the drawing tests: owning pointers, pixel reads,
// a glyph sheet whose cells can be told apart
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "gfx/display.h"

struct SurfaceFree {
  void operator()(Surface* s) const { Vid_freeSurface(s); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceFree>;

inline SurfacePtr newSurface(int width, int height, uint16_t fill) {
  SurfacePtr s(Vid_allocSurface(width, height));
  if (s) Surface_fillValue(s.get(), fill);
  return s;
}

// The pixel at (x, y); 0 for a point outside the surface.
inline uint16_t pixelAt(Surface* s, int x, int y) {
  if (x < 0 || y < 0 || x >= Surface_width(s) || y >= Surface_height(s)) return 0;
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(s, &pixels, &pitch) != 0) return 0;
  const uint16_t v = pixels[y * (pitch / 2) + x];
  Surface_unlockPixels(s);
  return v;
}

inline void setPixel(Surface* s, int x, int y, uint16_t v) {
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(s, &pixels, &pitch) != 0) return;
  pixels[y * (pitch / 2) + x] = v;
  Surface_unlockPixels(s);
}

enum { SHEET_W = 491, SHEET_H = 231, CELL_W = 24, CELL_H = 46 };

// The colour of the 24 x 46 cell (column, row) of the test sheet, counting the partial
// cells right of column 15 and below row 3 as well. Never black, never white.
inline uint16_t sheetCellColour(int column, int row) {
  return (uint16_t)(0x0100 + row * 32 + column + 1);
}

// A 491 x 231 glyph sheet with the black key in which every cell is filled with its own
// colour, except the cells for which `transparent(code)` holds (code = the character whose
// cell it is), which are black.
inline SurfacePtr makeGlyphSheet(bool (*transparent)(int code)) {
  SurfacePtr sheet(Vid_allocSurface(SHEET_W, SHEET_H));
  if (!sheet) return sheet;
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(sheet.get(), &pixels, &pitch) != 0) return nullptr;
  for (int y = 0; y < SHEET_H; ++y) {
    for (int x = 0; x < SHEET_W; ++x) {
      const int column = x / CELL_W, row = y / CELL_H;
      const int code = column < 16 ? (row + 2) * 16 + column : -1;
      const bool clear = code >= 0 && transparent && transparent(code);
      pixels[y * (pitch / 2) + x] = clear ? 0 : sheetCellColour(column, row);
    }
  }
  Surface_unlockPixels(sheet.get());
  Surface_setColourKey(sheet.get(), 0x000000);
  return sheet;
}

// Whether the 24 x 46 cell at (x, y) of the target is exactly the sheet cell of `code`.
inline ::testing::AssertionResult cellShows(Surface* target, int x, int y, int code) {
  const uint16_t want = sheetCellColour(code % 16, code / 16 - 2);
  for (int dy = 0; dy < CELL_H; ++dy) {
    for (int dx = 0; dx < CELL_W; ++dx) {
      const uint16_t got = pixelAt(target, x + dx, y + dy);
      if (got != want) {
        return ::testing::AssertionFailure()
               << "pixel (" << x + dx << ", " << y + dy << ") is 0x" << std::hex << got
               << ", the cell of code 0x" << code << " is 0x" << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether every pixel of the rectangle still has the value `fill`.
inline ::testing::AssertionResult areaIs(Surface* target, const Rect& r, uint16_t fill) {
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const uint16_t got = pixelAt(target, x, y);
      if (got != fill) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x"
                                             << std::hex << got << ", not 0x" << fill;
      }
    }
  }
  return ::testing::AssertionSuccess();
}
