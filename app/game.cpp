// game.cpp -- the window, the main loop with its states, start-up and shutdown
#include "app/game.h"

#include <algorithm>
#include <cstdio>

#include "app/demo.h"
#include "app/ghost.h"
#include "app/board.h"  // the world board
#include "app/replays.h"
#include "besttimes/toptimelist.h"
#include "game/play.h"
#include "game/world_draw.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "input/devices.h"
#include "platform/in.h"
#include "platform/res.h"
#include "platform/session.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "replays/tape.h"
#include "settings/settings.h"
#include "sound/sound.h"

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
  if (Input_pump(&liveInput)) Window_closed();
}

enum { TITLE_IDLE_MS = 5 };

static void passTitle() {
  // The demo, while it plays, takes the title's passes.
  if (Demo_running()) {
    Demo_pass();
    return;
  }
  Input_poll(&liveInput);
  gameStartTick = (double)Clock_now(&liveClock);
  liveWorld.gameStartTick = gameStartTick;
  // A key that ended a demo starts no game; 20 s without input start the demo.
  const bool mayStart = Demo_titleInput(input);
  if (input.start && mayStart) {
    // The ghost's replay is read before the game's clock starts.
    LiveGhost_gameStarts();
    gameStartTick = (double)Clock_now(&liveClock);
    liveWorld.gameStartTick = gameStartTick;
    gameState = Playing;
  } else if (input.quit) {
    gameState = Quit;
  } else if (!Demo_running()) {
    // The title has nothing to animate: give the processor away between polls until an
    // event comes, so the clock still starts with the press of Return.
    Sys_idle(TITLE_IDLE_MS);
  }
}

// The pause: while the player is away (another window has the keyboard, or the window is
// minimised) or after the Pause key or P, no playing pass runs, the game's clock stands
// still and the sound holds every voice where it is. "PAUSE" shows over the frozen field;
// Escape still quits.
static PauseState livePause;
// Off in the settings: a player away does not pause the game (the clock runs on).
static bool pauseWhenAway = true;

void Game_applySettings(const Settings& s) {
  Sound_setVolumes(s.musicVolume, s.effectsVolume);
  Vid_setScaling(s.scaling);
  Game_pinScaling(s.scalingSet);
  Input_setBindings(&liveInput, s.bindings);
  pauseWhenAway = s.pauseWhenAway;
  LiveGhost_setMode(s.ghost);
}

// A finished game's entry: the poll of this moment, the tank's sounds stopped, the time in
// the table with its name entry open.
void Game_enterTime(double seconds) {
  Input_poll(&liveInput);
  Sound_loop(soundTurret, 0, 0, 0);
  Sound_loop(soundTracks, 0, 0, 0);
  Sound_loop(soundCrackle, 0, 0, 0);
  TopTimeList_insert(seconds);
}

static void passPlaying() {
  const uint32_t t0 = Sys_ticks();
  Input_poll(&liveInput);
  // M: the music off or on.
  if (input.pressed[ACT_MUTE]) Sound_setMusicMuted(!Sound_musicMuted());
  // The recording keeps whether being away paused the game, so that a replay pauses where the
  // game did, whatever the settings of whoever watches it.
  const bool away = Replays_away(pauseWhenAway && In_away());
  SfxCalls sounds;
  bool pauseChanged = false;
  const bool played = Play_pass(&liveWorld, &livePause, input, away, &liveClock, &sounds, &pauseChanged);
  if (pauseChanged) Sound_pause(livePause.on);
  // The ghost: G, and its next pass of play (nothing of the live game reads it).
  const bool ghostToggled = LiveGhost_afterPass(input, played);
  if (!played) {
    // "PAUSE" shows over the frozen field; Escape still quits. G redraws the field with or
    // without the ghost.
    if (input.quit) gameState = Quit;
    if (ghostToggled) Game_drawPlaying(liveWorld, input, frameRateOn != 0, backBuffer, LiveGhost_shown());
    Game_drawPause(backBuffer);
    Display_flip();
    Game_waitSince(t0, 50);
    return;
  }
  Game_playSounds(sounds);
  elapsedSeconds = liveWorld.elapsedSeconds;
  if (input.showFrameRate) frameRateOn = 1;
  Game_drawPlaying(liveWorld, input, frameRateOn != 0, backBuffer, LiveGhost_shown());
  Display_flip();
  Sound_loop(soundMusic, 0, 0, 1);

  gameState = World_finished(liveWorld) ? BestTimes : Playing;
  if (gameState == BestTimes) Game_enterTime(elapsedSeconds);
  if (input.quit) gameState = Quit;
  if (input.endRound) {
    elapsedSeconds = 999999.0;
    Game_enterTime(elapsedSeconds);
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
  TopTimeList_show(backBuffer, &liveInput, Clock_now(&liveClock));
  // The new row goes to disk as its entry closes, so that nothing done after it (a crash,
  // a power cut, SIGKILL) can lose it; the save at quit has it already.
  if (typing && !entryOpen() && startupComplete && !replayOnly) {
    Replays_save();
    Board_entryClosed(entryRow);  // world board: the saved row's replay into the outbox
  }
  Replays_drawTable(backBuffer);
  Board_drawTable(backBuffer);  // world board: the world's table (W), the run's rank
  Display_flip();
  // While a name is typed, the keys that type do nothing else (a letter bound to quit).
  liveInput.typing = entryOpen();
  Input_poll(&liveInput);
  liveInput.typing = false;
  Replays_tableInput();
  Board_tableInput();  // world board: W switches the table
  if (input.restart) gameState = Restart;
  if (input.quit) gameState = Quit;
  Game_waitSince(t0, 40);
}

static void passRestart() {
  livePause.byKey = false;
  gameState = Playing;
  LiveGhost_gameStarts();  // read before the game's clock starts
  gameStartTick = (double)Clock_now(&liveClock);
  // Tank, cars, shells and fresh blank canvases: the flattened cars of the last game go.
  World_restart(&liveWorld, gameStartTick);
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
  if (Play_endPause(&livePause, &liveClock)) Sound_pause(false);
}

int Game_startup(void* instance) {
  bestTimesSaved = 0;
  livePause = PauseState{};
  liveClock = liveClockAtStart();
  if (!xxxDDraw_init(16)) {
    Sys_message("xxxDDraw_init() Fehler");
    quitRequested = 1;
    return 0;
  }
  if (!xxxDInput_init(&liveInput, instance)) {
    Sys_message("xxxDInput_init() Fehler");
    quitRequested = 1;
    return 0;
  }
  if (!DSound_initialisieren(nullptr)) {
    Sys_message("DSound_initialisieren() Fehler");
    quitRequested = 1;
    return 0;
  }
  TankSprites_build();
  CarSprites_build();
  if (!Frames_get().ok) {
    Sys_message("Create Offscreen-Surface failed");
    quitRequested = 1;
    return 0;
  }
  World_init(&liveWorld);
  TopTimeList_load();
  const Rect screen{0, 0, 800, 600};
  Surface_blit(primarySurface, &screen, bmpStartup, &screen, 0);
  startupComplete = 1;
  Res_releasePages();  // every picture and sound is decoded by now
  Session_onDisplayLost(saveBestTimes);
  return 1;
}

int Game_shutdown() {
  Game_endPause();
  Demo_stop();
  LiveGhost_stop();
  saveBestTimes();
  Replays_forget();
  // The end picture stays up to seven seconds; the window keeps answering meanwhile,
  // and a key, a click, a gamepad button or another close ends it early. A start that
  // failed before anything could be shown, or a quit asked by a signal, ends without it.
  if (primarySurface && !Session_signalled() && !replayOnly) {
    const Rect screen{0, 0, 800, 600};
    Surface_blit(primarySurface, &screen, bmpEnd, &screen, 0);
    Input_anyPress(&liveInput);  // what was pressed before the picture showed does not end it
    const uint32_t shown = Sys_ticks();
    for (;;) {
      if (Input_pump(&liveInput) || Input_anyPress(&liveInput)) break;
      const uint32_t passed = Sys_ticks() - shown;
      if (passed >= 7000) break;
      Sys_sleep(std::min<uint32_t>(10, 7000 - passed));
    }
  }
  Display_release();
  Input_release(&liveInput);
  World_release(&liveWorld);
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
