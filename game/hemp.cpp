// hemp.cpp -- the hemp field: standing until the first vehicle rolls over its centre
#include "game/world.h"

int Hemp_flatten(World* w, SfxCalls* sounds) {
  if (w->hempFlattened == 0) {
    Sfx_play(sounds, SFX_HEMP, 0, 0);
    w->hempFlattened = 1;
  }
  return 1;
}
