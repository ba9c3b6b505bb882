// pixel.cpp -- one raw 16-bit pixel through a whole-surface lock
#include "gfx/pixel.h"

#include <cstddef>

// Locks the surface and gives the address of pixel (x, y); null (and no lock held) when
// there is no surface, the point lies outside it or the lock fails.
static uint16_t* Pixel_lock(int32_t x, int32_t y, Surface* surface) {
  if (!surface) return nullptr;
  if (x < 0 || y < 0 || x >= Surface_width(surface) || y >= Surface_height(surface)) {
    return nullptr;
  }
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(surface, &pixels, &pitch) != 0) return nullptr;
  if (!pixels) {
    Surface_unlockPixels(surface);
    return nullptr;
  }
  return pixels + x + (ptrdiff_t)y * (pitch / 2);
}

// Returns 1; 0 when nothing was written (no surface, outside it, or no lock).
int Pixel_put(int32_t x, int32_t y, uint16_t value, Surface* surface) {
  uint16_t* p = Pixel_lock(x, y, surface);
  if (!p) return 0;
  *p = value;
  Surface_unlockPixels(surface);
  return 1;
}

// Returns 1; 0 when nothing was read, and `out` keeps what it held.
int Pixel_get(int32_t x, int32_t y, uint16_t* out, Surface* surface) {
  uint16_t* p = Pixel_lock(x, y, surface);
  if (!p) return 0;
  *out = *p;
  Surface_unlockPixels(surface);
  return 1;
}
