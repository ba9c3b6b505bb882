// ghost.h -- the ghost: the tank of a recorded game driving beside the player's, half
// transparent; it never touches the player's game
//
// The ghost plays its replay in a world of its own (a ReplayRun), one of its passes of play for
// each pass of play of the live game: the live game's pauses step nothing, and the recording's
// own paused passes are skipped, so that the ghost is where the recorded tank was after as many
// passes of play. Its sounds are dropped. Where its game ended, it stays.
#pragma once
#include <cstdint>
#include <memory>

#include "replays/play.h"

struct Surface;

// ---- the ghost as a value

struct Ghost {
  Tape tape;                       // the replay it plays (its own copy)
  std::unique_ptr<ReplayRun> run;  // null: no ghost
  uint32_t passesOfPlay = 0;       // its passes of play so far
  bool ended = false;  // its game ended (or, damaged, stopped playing): it stays where it is
};

// A ghost of `tape` at its start (before its first pass).
void Ghost_start(Ghost* g, const Tape& tape);
void Ghost_release(Ghost* g);
// The live game played a pass: the ghost plays its recording on to its next pass of play.
void Ghost_step(Ghost* g);
// Its world (the tank's place), null without a ghost.
const World* Ghost_world(const Ghost& g);

// The world's tank, hull and turret in the frames the field uses, blended half and half with
// the picture below (5-6-5), leaving out the frames' key colour.
void Tank_drawGhost(const World& w, Surface* target);

// ---- the live game's ghost

// The setting (GhostSetting): off, row 1's replay, or the world's best run (ghost_world.wzr in
// the data folder, which the board's client keeps; without it, none, told once).
void LiveGhost_setMode(int setting);
// A game begins (Return on the title, F2): the chosen replay's ghost starts with it.
void LiveGhost_gameStarts();
// A pass of the live game in play ran (`played`: a pass of play, not a paused one): G shows or
// hides the ghost; a pass of play steps it. True when G showed or hid it.
bool LiveGhost_afterPass(const InputState& in, bool played);
// The ghost to draw in this pass, null when there is none or it is hidden.
const World* LiveGhost_shown();
// The game ended: the ghost goes.
void LiveGhost_stop();
