// vehicle.cpp -- the point test on a vehicle's frame
#include "game/vehicle.h"

int Vehicle_coversPoint(int32_t px, int32_t py, const Vehicle* v) {
  const FrameSet* s = v->sprites;
  if (!s) return 0;
  if (px < v->x || px >= v->x + s->width || py < v->y || py >= v->y + s->height) return 0;
  if (v->direction < 0 || v->direction > 15 || v->direction >= s->count) return 0;
  if (s->pixels.size() < (size_t)s->count * s->width * s->height) return 0;  // no picture
  return FrameSet_pixel(*s, v->direction, px - v->x, py - v->y) != s->key ? 1 : 0;
}
