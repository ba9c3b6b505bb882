// sfx.h -- the sounds a pass of play asks for, kept in order for whoever plays them
#pragma once
#include <cstdint>

// The sounds of play, by what they are (the sound device's voices are the player's business).
enum Sfx : uint8_t { SFX_MUSIC, SFX_TRACKS, SFX_SHOT, SFX_TURRET, SFX_EXPLOSION, SFX_CRACKLE, SFX_HEMP, SFX_COUNT };

struct SfxCall {
  Sfx sound;
  uint8_t loop;  // 0: play once; 1: a loop switched on or off
  int32_t pan, volume;
  uint8_t on;
};

// The calls of one pass in the order made. A loop call equal to that sound's last loop call
// of the pass changes nothing and is not kept (the screen's edge stops both loops once per
// outside pixel).
enum { SFX_CALLS_MAX = 64 };
struct SfxCalls {
  int count = 0;
  SfxCall calls[SFX_CALLS_MAX];
};

void Sfx_play(SfxCalls* calls, Sfx sound, int32_t pan, int32_t volume);
void Sfx_loop(SfxCalls* calls, Sfx sound, int32_t pan, int32_t volume, int on);
