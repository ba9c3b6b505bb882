// live.h -- the live game's state (its world, the player's input, its clock, the loop's
// values), and what every screen of the game shares: the picture of a pass of play, its
// sounds, its pace
#pragma once
#include <cstdint>

#include "game/clock.h"
#include "game/sfx.h"
#include "game/world.h"
#include "input/input.h"
#include "sound/sound.h"

struct Surface;

enum GameState : int32_t {
  Title = 0,
  Playing = 2,
  BestTimes = 3,
  Restart = 4,
  Quit = 5,
};

extern int32_t gameState;
extern int32_t quitRequested;
extern double gameStartTick;
extern double elapsedSeconds;  // seconds of the current game, capped at 9999.0
extern double frameRate;
extern int32_t frameRateOn;
extern int32_t startupComplete;
// The live game: its world, the player's input (`input` is its table of the last poll) and
// its clock. A replay watched or verified has its own of each.
extern World liveWorld;
extern InputMemory liveInput;
extern InputState& input;
extern GameClock liveClock;
// The live clock as a run starts: the tick count, nothing held.
GameClock liveClockAtStart();

// What a pass asked to be heard, through the sound device (or the hook: a test's or a mixdown's).
struct SfxCalls;
void Game_playSounds(const SfxCalls& calls);
void Game_setSoundHook(void (*hook)(const SfxCalls& calls));
SoundBuffer Game_soundOf(Sfx sound);
// The picture of a pass of play: the field, a ghost's tank half transparent over it (when given),
// the pointer, the clock, the frame rate; or the pause's word over the frozen field.
void Game_drawPlaying(const World& w, const InputState& in, bool showFrameRate, Surface* target,
                      const World* ghost = nullptr);
void Game_drawPause(Surface* target);
// The mouse pointer at the input's pointer.
int MousePointer_draw(const InputState& in, Surface* target);
// Waits until `ms` have passed since `t0` on the tick count: sleeps while 2 ms or more
// remain, then gives the processor away in fractions of a millisecond until the tick.
// Before it waits, it looks at how long the pass's presents took: when presenting takes
// most of the budget for a run of passes, the picture is scaled in one step from then on
// (VID_SCALING_FAST), once, with one line on standard error; never when the player set a
// scaling (Game_pinScaling).
void Game_waitSince(uint32_t t0, uint32_t ms);
void Game_pinScaling(bool pinned);
// The picture was scaled down to keep the pace in this run.
bool Game_scaledDownForPace();
// The watch starts again, with the scaling it replaced (tests).
void Game_resetPace();
