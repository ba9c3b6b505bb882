// game.h -- the main loop's globals, start-up, shutdown and one pass of each state
#pragma once
#include <cstdint>

#include "game/sfx.h"
#include "sound/sound.h"

enum GameState : int32_t {
  Title = 0,
  Playing = 2,
  BestTimes = 3,
  Restart = 4,
  Quit = 5,
};

struct World;
struct InputMemory;
struct InputState;
struct GameClock;
struct Surface;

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

int Game_startup(void* instance);
int Game_shutdown();
// The start and stop of a run around the loop: brings up SDL's event queue, puts every
// flag of the run to its start value and starts the game (Game_startup's result; -1 when
// not even the event queue came up). Game_close shuts the game and SDL down.
int Game_open(void* instance);
void Game_close();
// The pause ends, whoever made it (a replay that was stopped while paused).
void Game_endPause();
// The player's settings take effect: volumes, scaling, bindings, the pause while away.
struct Settings;
void Game_applySettings(const Settings& settings);
// This run only plays a replay: the best-times file stays as it is, no end picture shows.
void Game_replayOnly(bool on);
// What a pass asked to be heard, through the sound device (or the hook: a test's or a mixdown's).
struct SfxCalls;
void Game_playSounds(const SfxCalls& calls);
void Game_setSoundHook(void (*hook)(const SfxCalls& calls));
SoundBuffer Game_soundOf(Sfx sound);
// The picture of a pass of play: the field, the pointer, the clock, the frame rate; or the
// pause's word over the frozen field.
void Game_drawPlaying(const World& w, const InputState& in, bool showFrameRate, Surface* target);
void Game_drawPause(Surface* target);
// A finished game's entry (a time, or 999999 for a game given up): the input polled at this
// moment, the tank's sounds stopped, the time into the table with its name entry open.
void Game_enterTime(double seconds);
// The mouse pointer at the input's pointer.
int MousePointer_draw(const InputState& in, Surface* target);
// Handles every waiting window event (the window procedure sets quitRequested on close).
void Game_handleMessages();
// One pass of the current state.
void Game_pass();
// Waits until `ms` have passed since `t0` on the tick count: sleeps while 2 ms or more
// remain, then gives the processor away in fractions of a millisecond until the tick.
void Game_waitSince(uint32_t t0, uint32_t ms);
// The whole program: window, start-up, loop, shutdown. Returns the exit code.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);
