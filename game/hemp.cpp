// hemp.cpp -- the hemp field: standing until the first vehicle rolls over its centre
#include "game/hemp.h"

#include "game/sfx.h"

int32_t hempFlattened = 0;

// The field's place on the screen; its centre is (400, 300).
static const Rect hempRect = {325, 225, 475, 375};
static const Rect hempSource = {0, 0, 150, 150};

int Hemp_flatten() {
  if (hempFlattened == 0) {
    Sfx_play(soundHemp, 0, 0);
    hempFlattened = 1;
  }
  return 1;
}

int Hemp_drawFlat(Surface* target) {
  if (hempFlattened == 1) Surface_blit(target, &hempRect, bmpHanfPlatt, &hempSource, 1);
  return 1;
}

int Hemp_drawStanding(Surface* target) {
  if (hempFlattened == 0) Surface_blit(target, &hempRect, bmpHanf, &hempSource, 1);
  return 1;
}
