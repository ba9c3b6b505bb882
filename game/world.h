// world.h -- one game's whole state as a value: what play decides, pass by pass
//
// The live game, a replay watched or verified, and a ghost beside the player are each a
// World of their own; nothing of a game lives outside its World. A pass reads the input's
// state and the game clock and returns the sounds it asks for; drawing reads the world and
// changes nothing in it.
#pragma once
#include <cstdint>

#include "game/clock.h"
#include "game/sfx.h"
#include "game/vehicle.h"
#include "input/input.h"

enum CarState : int32_t { Driving = 0, Shot = 1, Flattened = 2 };
enum CarMode : int32_t { Wander = 0, Flee = 1, Avoid = 2 };
enum { CAR_COUNT = 11, CANVAS_W = 90, CANVAS_H = 60 };

typedef Vehicle Shell;  // only x, y, dx, dy are used

struct ShellNode {
  Shell* shell;  // null in the empty list's one node
  ShellNode* next;
};
typedef ShellNode* ShellList;

struct World {
  // The frames and masks the rules test: the embedded pictures' (Frames_get) unless a test
  // gives its own. Not owned.
  const GameFrames* frames = nullptr;
  Vehicle tank{}, turret{};
  int8_t turretTarget = 0;
  uint32_t lastSteerTick = 0, lastShotTick = 0;
  Vehicle cars[CAR_COUNT]{};
  ShellList shells = nullptr;  // owned: World_release frees it
  Vehicle explosion{};
  // What the picture of this pass shows where it was drawn before play went on: the hemp
  // field as the pass began, the cars' states after their drive (before the shells' hits),
  // the explosion's step before it moved on.
  int32_t hempShown = 0;
  int32_t carStateShown[CAR_COUNT]{};
  int32_t explosionShown = 16;
  int32_t hempFlattened = 0;
  uint32_t randState = 1;
  // The flattened cars' pictures, one canvas per car: white where nothing was pressed.
  uint16_t flatCanvas[CAR_COUNT][CANVAS_W * CANVAS_H]{};
  double gameStartTick = 0.0;
  double elapsedSeconds = 0.0;  // seconds of the current game, capped at 9999.0

  World() = default;
  World(const World&) = delete;  // owns its shells
  World& operator=(const World&) = delete;
};

// The state of a world at start-up: the tank and cars at their places, no shells, the
// explosion done, the hemp field standing. Frees what a world held before. `frames`: the
// embedded pictures' when null.
void World_init(World* w, const GameFrames* frames = nullptr);
void World_release(World* w);
// A new game from game time `startTick`: tank, cars, shells and canvases as new; the tank's
// timers and the explosion's last place stay as the last game left them.
void World_restart(World* w, double startTick);
// One pass of play: running over, the cars' drive, the tank, the shells, the explosion's
// step, the clock. The sounds it asks for go to `sounds` (may be null).
void World_pass(World* w, const InputState& input, GameClock* clock, SfxCalls* sounds);
// No car drives any more: the game is finished.
bool World_finished(const World& w);
// The state play decides (cars, tank, turret, shells, hemp field, explosion), folded into
// 64 bits: two games that played alike end with the same value.
uint64_t World_hash(const World& w);

// ---- the parts of a pass, in the order World_pass runs them

void Tank_reset(World* w);
int Tank_update(World* w, const InputState& input, GameClock* clock, SfxCalls* sounds);
int Tank_aim(World* w, const InputState& input);
int Cars_reset(World* w);
int Cars_drive(World* w, GameClock* clock, SfxCalls* sounds);
int Cars_runOver(World* w, const InputState& input, SfxCalls* sounds);
int Car_flatten(World* w, int i);
int Hemp_flatten(World* w, SfxCalls* sounds);
int Explosion_start(World* w, int32_t cx, int32_t cy, SfxCalls* sounds);
void Explosion_step(World* w, GameClock* clock);

// ---- shells in flight: the list, firing, flight with hits

// Result codes of the list operations.
enum { SHELLS_DONE = 0, SHELLS_NO_MEMORY = 1, SHELLS_NOT_FOUND = 2 };
int ShellList_create(ShellList* list);
int ShellList_push(ShellList* list, Shell* shell);
int ShellList_remove(ShellList* list, int position);
int ShellList_count(ShellList list);
void ShellList_free(ShellList* list);
int Shell_fire(World* w, int32_t x, int32_t y, int32_t direction);
int Shells_update(World* w, SfxCalls* sounds);
// Test hook: the next `after` allocations of shells and list nodes succeed, then every one
// fails (-1: none fails). For tests on one thread only.
void ShellList_failAllocationsAfter(int after);
