// spriteset.h -- frame sets: equally sized frame surfaces cut from a sheet, one colour key
#pragma once
#include <cstdint>

#include "gfx/display.h"

enum { SPRITESET_CAPACITY = 50 };

struct SpriteSet {
  int32_t width;       // frame width
  int32_t height;      // frame height
  int32_t filled;      // frames cut so far; index of the next frame to fill
  int32_t frameCount;  // frame surfaces created, at most 50
  uint32_t colourKey;  // COLORREF, stored by the owner before SpriteSet_create
  Surface* frames[SPRITESET_CAPACITY];
};

// Makes `count` (at most 50) empty frames of width x height, each keyed with the set's
// colourKey. 0 after the first frame that cannot be made ("Create Offscreen-Surface failed").
int SpriteSet_create(SpriteSet* set, int32_t width, int32_t height, int32_t count);
// Cuts the first n cells of sheet row `row` into the next n frames. 0 when a copy fails, or
// (cutting nothing) when the cut would go beyond the created frames.
int SpriteSet_cut(SpriteSet* set, Surface* sheet, int32_t n, int32_t row);
// Frame k, or null when k is not a created frame or its surface could not be made.
Surface* SpriteSet_frame(const SpriteSet* set, int32_t k);
