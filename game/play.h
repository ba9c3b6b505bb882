// play.h -- one pass of a game in play after the input's poll: the pause, then the world
#pragma once
#include "game/world.h"

// The pause: after the Pause key or P (each press switches it), or while the player is away
// (another window has the keyboard, or the window is minimised), no pass of play runs and
// the game's clock stands still.
struct PauseState {
  bool byKey = false;
  bool on = false;
};

// Returns true when the pass played, false when it is a paused one; `changed` tells whether
// the pause began or ended in it (the sound follows).
bool Play_pass(World* w, PauseState* pause, const InputState& input, bool away, GameClock* clock,
               SfxCalls* sounds, bool* changed);
// The pause ends, whoever made it; true when there was one.
bool Play_endPause(PauseState* pause, GameClock* clock);
