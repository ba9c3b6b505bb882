// sfx.h -- the sound calls of tank, cars, hemp field, explosion and the entry of a finished
// game, through one place
#pragma once
#include <cstdint>

#include "sound/sound.h"

// Sound_play / Sound_loop, or the hook when one is set.
void Sfx_play(SoundBuffer sound, int32_t pan, int32_t volume);
void Sfx_loop(SoundBuffer sound, int32_t pan, int32_t volume, int on);

// Tests watch the sounds here: with a hook set, every call goes to it (loop 0 for a play,
// 1 for a loop call) and none reaches the sound device. Null restores the device.
typedef void (*SfxHook)(SoundBuffer sound, int loop, int32_t pan, int32_t volume, int on);
void Sfx_setHook(SfxHook hook);
