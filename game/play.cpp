// play.cpp -- a pass of play: the pause holds the clock, else the world moves on
#include "game/play.h"

static bool setPaused(PauseState* p, GameClock* clock, bool on) {
  if (on == p->on) return false;
  p->on = on;
  Clock_hold(clock, on);
  return true;
}

bool Play_pass(World* w, PauseState* pause, const InputState& input, bool away, GameClock* clock,
               SfxCalls* sounds, bool* changed) {
  if (input.pause) pause->byKey = !pause->byKey;
  *changed = setPaused(pause, clock, pause->byKey || away);
  if (pause->on) return false;
  World_pass(w, input, clock, sounds);
  return true;
}

bool Play_endPause(PauseState* pause, GameClock* clock) {
  pause->byKey = false;
  return setPaused(pause, clock, false);
}
