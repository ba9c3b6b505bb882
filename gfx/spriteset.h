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

int SpriteSet_create(SpriteSet* set, int32_t width, int32_t height, int32_t count);
int SpriteSet_cut(SpriteSet* set, Surface* sheet, int32_t n, int32_t row);
