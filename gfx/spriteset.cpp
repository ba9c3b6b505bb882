// spriteset.cpp -- frame sets: making the frame surfaces and cutting a sheet into them
#include "gfx/spriteset.h"

#include "platform/sys.h"

int SpriteSet_create(SpriteSet* set, int32_t width, int32_t height, int32_t count) {
  if (count > SPRITESET_CAPACITY) count = SPRITESET_CAPACITY;
  set->width = width;
  set->height = height;
  set->filled = 0;
  set->frameCount = count;
  for (int32_t k = 0; k < count; k++) set->frames[k] = nullptr;
  for (int32_t k = 0; k < count; k++) {
    set->frames[k] = Surface_create(width, height);
    if (!set->frames[k]) {
      Sys_message("Create Offscreen-Surface failed");
      return 0;
    }
    Surface_setColourKey(set->frames[k], set->colourKey);
  }
  return 1;
}

int SpriteSet_cut(SpriteSet* set, Surface* sheet, int32_t n, int32_t row) {
  // Never fill a frame that was not created: such a cut is refused as a whole.
  int32_t room = set->frameCount < SPRITESET_CAPACITY ? set->frameCount : SPRITESET_CAPACITY;
  if (n > 0 && (int64_t)set->filled + n > room) return 0;
  for (int32_t i = 0; i < n; i++) {
    int32_t k = set->filled;
    Rect source = {i * set->width, row * set->height, i * set->width + set->width,
                   row * set->height + set->height};
    Rect target = {0, 0, set->width, set->height};
    if (Surface_blit(set->frames[k], &target, sheet, &source, 0) != 0) return 0;
    set->filled++;
  }
  return 1;
}

Surface* SpriteSet_frame(const SpriteSet* set, int32_t k) {
  if (!set || k < 0 || k >= set->frameCount || k >= SPRITESET_CAPACITY) return nullptr;
  return set->frames[k];
}
