// game.h -- the main loop's globals, start-up, shutdown and one pass of each state
#pragma once
#include <cstdint>


#include "app/live.h"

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
// A finished game's entry (a time, or 999999 for a game given up): the input polled at this
// moment, the tank's sounds stopped, the time into the table with its name entry open.
void Game_enterTime(double seconds);
// Handles every waiting window event (the window procedure sets quitRequested on close).
void Game_handleMessages();
// One pass of the current state.
void Game_pass();
// The whole program: window, start-up, loop, shutdown. Returns the exit code.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);
