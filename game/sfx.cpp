// sfx.cpp -- the game objects' sound calls, with a hook for tests
#include "game/sfx.h"

static SfxHook sfxHook = nullptr;

void Sfx_setHook(SfxHook hook) { sfxHook = hook; }

void Sfx_play(SoundBuffer sound, int32_t pan, int32_t volume) {
  if (sfxHook) {
    sfxHook(sound, 0, pan, volume, 1);
    return;
  }
  Sound_play(sound, pan, volume);
}

void Sfx_loop(SoundBuffer sound, int32_t pan, int32_t volume, int on) {
  if (sfxHook) {
    sfxHook(sound, 1, pan, volume, on);
    return;
  }
  Sound_loop(sound, pan, volume, on);
}
