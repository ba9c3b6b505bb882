// live.cpp -- the live game's state, and what every screen shares: its picture of a pass
// of play, its sounds, its pace
#include "app/live.h"

#include <cstdio>

#include "game/world_draw.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "platform/sys.h"

int32_t gameState = Title;
int32_t quitRequested = 0;
double gameStartTick = 0.0;
double elapsedSeconds = 0.0;
double frameRate = 0.0;
int32_t frameRateOn = 0;
int32_t startupComplete = 0;
World liveWorld;
InputMemory liveInput;
InputState& input = liveInput.state;
GameClock liveClockAtStart() {
  GameClock c;
  c.ticks = Sys_ticks;
  return c;
}
GameClock liveClock = liveClockAtStart();

static void (*soundHook)(const SfxCalls&) = nullptr;
void Game_setSoundHook(void (*hook)(const SfxCalls&)) { soundHook = hook; }

SoundBuffer Game_soundOf(Sfx s) {
  switch (s) {
    case SFX_MUSIC: return soundMusic;
    case SFX_TRACKS: return soundTracks;
    case SFX_SHOT: return soundShot;
    case SFX_TURRET: return soundTurret;
    case SFX_EXPLOSION: return soundExplosion;
    case SFX_CRACKLE: return soundCrackle;
    case SFX_HEMP: return soundHemp;
    default: return nullptr;
  }
}

void Game_playSounds(const SfxCalls& calls) {
  if (soundHook) {
    soundHook(calls);
    return;
  }
  for (int i = 0; i < calls.count; i++) {
    const SfxCall& c = calls.calls[i];
    if (c.loop) Sound_loop(Game_soundOf(c.sound), c.pan, c.volume, c.on);
    else Sound_play(Game_soundOf(c.sound), c.pan, c.volume);
  }
}

int MousePointer_draw(const InputState& in, Surface* target) {
  // A 20 x 20 square of the 21 x 21 picture, its pixel (10, 10) on the pointer.
  const Rect dst{in.mouseX - 10, in.mouseY - 10, in.mouseX + 10, in.mouseY + 10};
  const Rect src{0, 0, 20, 20};
  return Surface_blit(target, &dst, bmpMauszeiger, &src, 1) == 0 ? 1 : 0;
}

void Game_waitSince(uint32_t t0, uint32_t ms) {
  for (;;) {
    const uint32_t passed = Sys_ticks() - t0;
    if (passed >= ms) return;
    // A sleep may overrun by a fraction of a millisecond: sleeping one short of the tick
    // still ends inside the tick waited for; the last millisecond is waited in naps.
    const uint32_t left = ms - passed;
    if (left >= 2) Sys_sleep(left - 1);
    else Sys_nap();
  }
}

void Game_drawPause(Surface* target) { Text_bitmap("PAUSE", 340, 277, 1, target); }

void Game_drawPlaying(const World& w, const InputState& in, bool showFrameRate, Surface* target) {
  Puffer_leeren(target, 0xFF);
  World_draw(w, target);
  MousePointer_draw(in, target);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", w.elapsedSeconds);
  Text_bitmap(text, 750, 0, 0, target);
  if (showFrameRate) {
    std::snprintf(text, sizeof text, "FRAMERATE : %.2f", frameRate);
    Text_pixel(47, 591, 0, target, text);
  }
}

