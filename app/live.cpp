// live.cpp -- the live game's state, and what every screen shares: its picture of a pass
// of play, its sounds, its pace
#include "app/live.h"

#include <cstdio>

#include "app/ghost.h"
#include "game/world_draw.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "platform/sys.h"
#include "platform/vid.h"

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

// A slow renderer keeps the pace. A pass counts as slow when presenting took more than 70%
// of its budget (less than 15 ms of 50 left for the pass's own work and the wake-up), or more
// than half of it while the pass overran. When 10 of the last 20 paced passes were slow (a
// second of play: a stall of a few frames, a window moved or a busy moment of the machine
// does not count; a renderer too slow for the sharp present is found within half a second),
// the picture is scaled in one step from then on, and the player is told once. A scaling
// the player set in the settings file is never changed.
enum { PACE_WINDOW = 20, PACE_SLOW_PASSES = 10 };
static bool scalingPinned = false;
static bool pacedDown = false;
static uint32_t slowPasses = 0;  // one bit a pass, the newest lowest
static int scalingBefore = VID_SCALING_SHARP;

void Game_pinScaling(bool pinned) { scalingPinned = pinned; }
bool Game_scaledDownForPace() { return pacedDown; }

void Game_resetPace() {
  if (pacedDown) Vid_setScaling(scalingBefore);
  pacedDown = false;
  slowPasses = 0;
  Vid_takePresentMs();
}

static void watchPresent(uint32_t passedMs, uint32_t budgetMs) {
  const double presentMs = Vid_takePresentMs();
  if (pacedDown || scalingPinned) return;
  const bool slow = presentMs > 0.7 * budgetMs || (presentMs > 0.5 * budgetMs && passedMs > budgetMs);
  slowPasses = ((slowPasses << 1) | (slow ? 1u : 0u)) & ((1u << PACE_WINDOW) - 1);
  int count = 0;
  for (uint32_t bits = slowPasses; bits; bits &= bits - 1) count++;
  if (count < PACE_SLOW_PASSES) return;
  pacedDown = true;
  scalingBefore = Vid_scaling();
  Vid_setScaling(VID_SCALING_FAST);
  std::fprintf(stderr,
               "Walzenritt: presenting a frame took most of its %u ms in %d of the last %d frames; "
               "the picture is now scaled in one step (nearest pixel) to keep the pace. "
               "To keep a scaling, set it in settings.ini (scaling = sharp, "
               "whole-multiples-only or smooth).\n",
               (unsigned)budgetMs, count, PACE_WINDOW);
}

void Game_waitSince(uint32_t t0, uint32_t ms) {
  watchPresent(Sys_ticks() - t0, ms);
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

void Game_drawPlaying(const World& w, const InputState& in, bool showFrameRate, Surface* target,
                      const World* ghost) {
  Puffer_leeren(target, 0xFF);
  World_draw(w, target);
  if (ghost) Tank_drawGhost(*ghost, target);
  MousePointer_draw(in, target);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", w.elapsedSeconds);
  Text_bitmap(text, 750, 0, 0, target);
  if (showFrameRate) {
    std::snprintf(text, sizeof text, "FRAMERATE : %.2f", frameRate);
    Text_pixel(47, 591, 0, target, text);
  }
}

