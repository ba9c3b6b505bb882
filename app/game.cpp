// game.cpp -- the window, the main loop with its states, start-up and shutdown
#include "app/game.h"

#include <algorithm>
#include <cstdio>

#include "app/board.h"  // the world board
#include "app/replays.h"
#include "besttimes/toptimelist.h"
#include "game/cars.h"
#include "game/clock.h"
#include "game/explosion.h"
#include "game/hemp.h"
#include "game/shells.h"
#include "game/tank.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "input/input.h"
#include "platform/in.h"
#include "platform/session.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "replays/tape.h"
#include "settings/settings.h"
#include "sound/sound.h"

int32_t gameState = Title;
int32_t quitRequested = 0;
double gameStartTick = 0.0;
double elapsedSeconds = 0.0;
double frameRate = 0.0;
int32_t frameRateOn = 0;
int32_t startupComplete = 0;

// The table goes to disk once a run: at shutdown, or before that when the display is lost.
// Either moment sees it between two changes (no display call happens inside one), as an
// orderly quit would.
static int32_t bestTimesSaved = 0;
// A run that only plays a replay keeps the best-times file as it is and ends without the end
// picture.
static bool replayOnly = false;
static void saveBestTimes() {
  if (!startupComplete || bestTimesSaved || replayOnly) return;
  bestTimesSaved = 1;
  Replays_save();
}

void Game_replayOnly(bool on) { replayOnly = on; }

// The window procedure: a closed window ends the loop after the next pass.
static void Window_closed() { quitRequested = 1; }

void Game_handleMessages() {
  if (Input_pump()) Window_closed();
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

enum { TITLE_IDLE_MS = 5 };

static void passTitle() {
  Input_update();
  gameStartTick = (double)Clock_now();
  if (input.start) gameState = Playing;
  else if (input.quit) gameState = Quit;
  // The title has nothing to animate: give the processor away between polls until an
  // event comes, so the clock still starts with the press of Return.
  else Sys_idle(TITLE_IDLE_MS);
}

// The pause: while the player is away (another window has the keyboard, or the window is
// minimised) or after the Pause key or P, no playing pass runs, the game's clock stands
// still and the sound holds every voice where it is. "PAUSE" shows over the frozen field;
// Escape still quits.
static bool paused = false, pausedByKey = false;
// Off in the settings: a player away does not pause the game (the clock runs on).
static bool pauseWhenAway = true;

void Game_applySettings(const Settings& s) {
  Sound_setVolumes(s.musicVolume, s.effectsVolume);
  Vid_setScaling(s.scaling);
  Input_setBindings(s.bindings);
  pauseWhenAway = s.pauseWhenAway;
}

static void setPaused(bool on) {
  if (on == paused) return;
  paused = on;
  Clock_hold(on);
  Sound_pause(on);
}

// Called with the input of a playing pass that began at t0: true when the pass is a paused
// one (drawn and waited for here).
static bool pausePass(uint32_t t0) {
  if (input.pause) pausedByKey = !pausedByKey;
  // The recording keeps whether being away paused the game, so that a replay pauses where the
  // game did, whatever the settings of whoever watches it.
  setPaused(pausedByKey || Replay_away(pauseWhenAway && In_away()));
  if (!paused) return false;
  if (input.quit) gameState = Quit;
  Text_bitmap("PAUSE", 340, 277, 1, backBuffer);
  Replays_drawLabel(backBuffer);
  Display_flip();
  Game_waitSince(t0, 50);
  return true;
}

static void passPlaying() {
  const uint32_t t0 = Sys_ticks();
  Input_update();
  // M: the music off or on; a replay's own presses leave the player's music alone.
  if (input.pressed[ACT_MUTE] && !Replays_watching()) Sound_setMusicMuted(!Sound_musicMuted());
  if (pausePass(t0)) return;
  Puffer_leeren(backBuffer, 0xFF);
  Background_draw(backBuffer);
  Hemp_drawFlat(backBuffer);
  Cars_runOver();
  Cars_drive();
  Craters_draw(backBuffer);
  Cars_draw(backBuffer);
  Tank_update();
  Tank_draw(backBuffer);
  Shells_update();
  Shells_draw(backBuffer);
  Hemp_drawStanding(backBuffer);
  Explosion_draw(backBuffer);
  MousePointer_draw(backBuffer);

  char text[64];
  elapsedSeconds = ((double)Clock_now() - gameStartTick) / 1000.0;
  if (elapsedSeconds > 9999.0) elapsedSeconds = 9999.0;
  std::snprintf(text, sizeof text, "%.2f", elapsedSeconds);
  Text_bitmap(text, 750, 0, 0, backBuffer);

  if (input.showFrameRate) frameRateOn = 1;
  if (frameRateOn) {
    std::snprintf(text, sizeof text, "FRAMERATE : %.2f", frameRate);
    Text_pixel(47, 591, 0, backBuffer, text);
  }
  Replays_drawLabel(backBuffer);
  Display_flip();
  Sound_loop(soundMusic, 0, 0, 1);

  gameState = BestTimes;
  for (int i = 0; i < CAR_COUNT; i++)
    if (cars[i].state == Driving) gameState = Playing;
  if (gameState == BestTimes) TopTimeList_insert(elapsedSeconds);
  if (input.quit) gameState = Quit;
  if (input.endRound) {
    elapsedSeconds = 999999.0;
    TopTimeList_insert(elapsedSeconds);
    gameState = BestTimes;
  }

  Game_waitSince(t0, 50);
  frameRate = 1.0 / ((double)(uint32_t)(Sys_ticks() - t0) / 1000.0);
}

// A name entry is open: its row and cursor lie inside the table.
static bool entryOpen() {
  return entryRow >= 0 && entryRow < TOPTIME_ROWS && entryCursor >= 0 &&
         entryCursor < TOPTIME_ENTRY_LENGTH;
}

static void passBestTimes() {
  const uint32_t t0 = Sys_ticks();
  const bool typing = entryOpen();
  TopTimeList_show(backBuffer);
  // The new row goes to disk as its entry closes, so that nothing done after it (a crash,
  // a power cut, SIGKILL) can lose it; the save at quit has it already.
  if (typing && !entryOpen() && startupComplete && !replayOnly) {
    Replays_save();
    Board_entryClosed(entryRow);  // world board: the saved row's replay into the outbox
  }
  Replays_drawTable(backBuffer);
  Board_drawTable(backBuffer);  // world board: the world's table (W), the run's rank
  Display_flip();
  Input_update();
  Replays_tableInput();
  Board_tableInput();  // world board: W switches the table
  if (input.restart) gameState = Restart;
  if (input.quit) gameState = Quit;
  Game_waitSince(t0, 40);
}

static void passRestart() {
  pausedByKey = false;
  gameState = Playing;
  gameStartTick = (double)Clock_now();
  Tank_reset();
  Cars_reset();
  // Fresh blank canvases: the flattened cars of the last game go.
  for (int i = 0; i < CAR_COUNT; i++) {
    Surface_release(flatCanvas[i]);
    flatCanvas[i] = Bitmap_load("BMP_PLATTAUTO", 0, 0);
    Surface_setColourKey(flatCanvas[i], 0xFFFFFF);
  }
}

void Game_pass() {
  const int32_t before = gameState;
  switch (gameState) {
    case Title: passTitle(); break;
    case Playing: passPlaying(); break;
    case BestTimes: passBestTimes(); break;
    case Restart: passRestart(); break;
    case Quit:
      if (input.quit) quitRequested = 1;
      break;
    default: break;
  }
  Replays_afterPass(before);
  if (!replayOnly) Board_pass();  // world board: answers picked up, the outbox sent; never waits
}

void Game_endPause() {
  pausedByKey = false;
  setPaused(false);
}

int Game_startup(void* instance) {
  bestTimesSaved = 0;
  paused = pausedByKey = false;
  Clock_reset();
  if (!xxxDDraw_init(16)) {
    Sys_message("xxxDDraw_init() Fehler");
    quitRequested = 1;
    return 0;
  }
  if (!xxxDInput_init(instance)) {
    Sys_message("xxxDInput_init() Fehler");
    quitRequested = 1;
    return 0;
  }
  if (!DSound_initialisieren(nullptr)) {
    Sys_message("DSound_initialisieren() Fehler");
    quitRequested = 1;
    return 0;
  }
  Tank_reset();
  TankSprites_build();
  CarSprites_build();
  Cars_reset();
  TopTimeList_load();
  const Rect screen{0, 0, 800, 600};
  Surface_blit(primarySurface, &screen, bmpStartup, &screen, 0);
  startupComplete = 1;
  Session_onDisplayLost(saveBestTimes);
  return 1;
}

int Game_shutdown() {
  pausedByKey = false;
  setPaused(false);
  saveBestTimes();
  Replays_forget();
  // The end picture stays up to seven seconds; the window keeps answering meanwhile,
  // and a key, a click, a gamepad button or another close ends it early. A start that
  // failed before anything could be shown, or a quit asked by a signal, ends without it.
  if (primarySurface && !Session_signalled() && !replayOnly) {
    const Rect screen{0, 0, 800, 600};
    Surface_blit(primarySurface, &screen, bmpEnd, &screen, 0);
    Input_anyPress();  // what was pressed before the picture showed does not end it
    const uint32_t shown = Sys_ticks();
    for (;;) {
      if (Input_pump() || Input_anyPress()) break;
      const uint32_t passed = Sys_ticks() - shown;
      if (passed >= 7000) break;
      Sys_sleep(std::min<uint32_t>(10, 7000 - passed));
    }
  }
  Display_release();
  Input_release();
  DSound_freigeben();
  return 1;
}

int Game_open(void* instance) {
  // The window's message queue; the window itself comes with the display.
  if (!Sys_open()) return -1;
  Session_catchSignals();
  quitRequested = 0;
  gameState = Title;
  gameStartTick = elapsedSeconds = frameRate = 0.0;
  frameRateOn = 0;
  startupComplete = 0;
  return Game_startup(instance);
}

void Game_close() {
  Game_shutdown();
  startupComplete = 0;
  Sys_close();
}

int WinMain(void* instance, void*, char*, int) {
  const int started = Game_open(instance);
  if (started < 0) return 0;
  while (!quitRequested) {
    Game_handleMessages();
    Game_pass();
  }
  Game_close();
  return started ? 0 : 1;
}
