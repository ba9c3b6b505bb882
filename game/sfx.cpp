// sfx.cpp -- the sounds a pass asks for
#include "game/sfx.h"

static void add(SfxCalls* calls, const SfxCall& c) {
  // A null list, or one already holding 64 calls, drops the call without notice.
  if (calls && calls->count < SFX_CALLS_MAX) calls->calls[calls->count++] = c;
}

void Sfx_play(SfxCalls* calls, Sfx sound, int32_t pan, int32_t volume) {
  add(calls, SfxCall{sound, 0, pan, volume, 1});
}

void Sfx_loop(SfxCalls* calls, Sfx sound, int32_t pan, int32_t volume, int on) {
  if (!calls) return;
  const SfxCall c{sound, 1, pan, volume, (uint8_t)(on ? 1 : 0)};
  // Only the latest loop call for the same sound counts: an identical one is skipped, any
  // difference or no earlier call appends.
  for (int i = calls->count - 1; i >= 0; i--) {
    const SfxCall& e = calls->calls[i];
    if (e.sound != sound || !e.loop) continue;
    if (e.pan == c.pan && e.volume == c.volume && e.on == c.on) return;
    break;
  }
  add(calls, c);
}
