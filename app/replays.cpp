// replays.cpp -- every game recorded; the replays of the best times watched, played, verified
// and exported
//
// A game is recorded from the pass after the one that started it (Return on the title, F2 on
// the best times) to the pass that ends it: the tape holds what the devices handed on and what
// the game clock read, pass by pass, and the few things a new game does not reset. Played back,
// the same passes run on the same input and the same clock readings and so play the same game.
#include "app/replays.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "besttimes/toptimelist.h"
#include "game/cars.h"
#include "game/explosion.h"
#include "game/hemp.h"
#include "game/sfx.h"
#include "game/tank.h"
#include "gfx/text.h"
#include "input/input.h"
#include "platform/in.h"
#include "platform/sys.h"
#include "replays/replay_file.h"
#include "replays/replay_store.h"
#include "replays/tape.h"
#include "replays/verify.h"

// ---------------------------------------------------------------- recording

// Finished games that entered the table, waiting for their rows to be saved.
static std::vector<std::unique_ptr<Tape>> pending;
// A replay is playing: nothing is recorded, and the label shows.
static bool watching = false;
static char watchedName[REPLAY_NAME + 1];

static TapeStart startNow() {
  TapeStart s{};
  s.startTick = (uint32_t)gameStartTick;
  s.lastSteerTick = lastSteerTick;
  s.lastShotTick = lastShotTick;
  s.explosionX = explosion.x;
  s.explosionY = explosion.y;
  s.explosionFrame = explosion.direction;
  s.explosionTicks = explosion.modeTicks;
  s.frameRateOn = frameRateOn ? 1 : 0;
  Input_getStart(&s.input);
  s.bindings = Input_bindings();
  return s;
}

static bool noCarDriving() {
  for (const Vehicle& car : cars)
    if (car.state == Driving) return false;
  return true;
}

void Replays_afterPass(int32_t before) {
  if (watching) return;
  if (Recorder_on()) {
    Recorder_passDone();
    if (gameState == Playing) return;
    // The game ended: finished (every car out, not given up) and in the table, it keeps its tape.
    const int32_t hundredths = (int32_t)(elapsedSeconds * 100.0);
    const bool entered = noCarDriving() && elapsedSeconds < 999999.0 && entryRow >= 0 &&
                         entryRow < TOPTIME_ROWS && topTimeList.times[entryRow] == hundredths;
    if (!entered) {
      Recorder_drop();
      return;
    }
    Tape* tape = Recorder_finish(hundredths);
    if (tape) pending.emplace_back(tape);
    return;
  }
  if (before != Playing && gameState == Playing) Recorder_start(startNow());
}

// ---------------------------------------------------------------- playing a tape

// What a replay changes and the game must find as it was afterwards: the loop's own values,
// the vehicles and timers a new game does not reset, and the table with its name entry.
struct World {
  int32_t gameState, frameRateOn;
  double gameStartTick, elapsedSeconds, frameRate;
  Vehicle tank, turret, explosion, cars[CAR_COUNT];
  int8_t turretTarget;
  uint32_t lastSteerTick, lastShotTick;
  int32_t hempFlattened;
  TopTimeList table;
  int32_t entryRow, entryCursor;
  double lastTypeTime, blinkStart;
  InputMemory* input;
};

static void keepWorld(World* w) {
  w->gameState = gameState;
  w->frameRateOn = frameRateOn;
  w->gameStartTick = gameStartTick;
  w->elapsedSeconds = elapsedSeconds;
  w->frameRate = frameRate;
  w->tank = tank;
  w->turret = turret;
  w->explosion = explosion;
  std::memcpy(w->cars, cars, sizeof cars);
  w->turretTarget = turretTarget;
  w->lastSteerTick = lastSteerTick;
  w->lastShotTick = lastShotTick;
  w->hempFlattened = hempFlattened;
  w->table = topTimeList;
  w->entryRow = entryRow;
  w->entryCursor = entryCursor;
  w->lastTypeTime = lastTypeTime;
  w->blinkStart = blinkStart;
  w->input = Input_remember();
}

static void putBackWorld(World* w) {
  gameState = w->gameState;
  frameRateOn = w->frameRateOn;
  gameStartTick = w->gameStartTick;
  elapsedSeconds = w->elapsedSeconds;
  frameRate = w->frameRate;
  tank = w->tank;
  turret = w->turret;
  explosion = w->explosion;
  std::memcpy(cars, w->cars, sizeof cars);
  turretTarget = w->turretTarget;
  lastSteerTick = w->lastSteerTick;
  lastShotTick = w->lastShotTick;
  hempFlattened = w->hempFlattened;
  topTimeList = w->table;
  entryRow = w->entryRow;
  entryCursor = w->entryCursor;
  lastTypeTime = w->lastTypeTime;
  blinkStart = w->blinkStart;
  Input_putBack(w->input);
  w->input = nullptr;
}

// How a replay ended.
struct Outcome {
  bool played = false;   // every pass ran as recorded, the last one ended the game
  bool stopped = false;  // the player stopped it
  int32_t reached = -1;  // the time the game reached (hundredths), -1 when it did not end
  char why[200] = "";    // why it did not play as recorded
};

// Keys held as the replay began (the one that started it): their own repeats, even when the
// system sends them as fresh presses, do not stop it; a press after they went up does.
static std::vector<int32_t> heldAtStart;

static void noteHeldKeys() {
  InputStart now;
  Input_getStart(&now);
  heldAtStart.clear();
  for (int dik = 0; dik < 256; dik++)
    if ((now.keysHeld[dik / 8] >> (dik % 8)) & 1) heldAtStart.push_back(Input_positionOf((uint8_t)dik));
}

// The player's devices while a replay plays: true when a key (not a modifier alone), a mouse
// button or a controller button went down, or the window closed. Other events are kept, to be
// handed on once the replay is over.
static bool playerInterrupts(std::vector<InEvent>* kept) {
  InEvent e;
  bool stop = false;
  while (In_poll(&e)) {
    if (Input_screenshotKey(e)) continue;  // a screenshot of the replay, which goes on
    const bool modifier = e.type == IN_KEY && e.code >= 224 && e.code <= 231;
    const auto held = std::find(heldAtStart.begin(), heldAtStart.end(), e.code);
    const bool stillHeld = e.type == IN_KEY && held != heldAtStart.end();
    if (stillHeld && !e.down) heldAtStart.erase(held);
    if (e.type == IN_CLOSE) {
      quitRequested = 1;
      stop = true;
    } else if (e.down && !e.repeat && !modifier && !stillHeld &&
               (e.type == IN_KEY || e.type == IN_MOUSE_BUTTON || e.type == IN_PAD_BUTTON)) {
      stop = true;
    } else if (e.type != IN_MOUSE_MOTION) {
      kept->push_back(e);
    }
  }
  return stop;
}

// Runs the tape's game from its start. `live`: in the window at the recorded pace, the player
// may stop it; else as fast as the clock of the caller lets it.
static Outcome runTape(const Tape& tape, bool live, std::vector<InEvent>* kept) {
  Outcome out;
  // A new game as F2 starts one, at the recorded start, then what a new game does not reset.
  TapePass first;
  first.readings.push_back(tape.start.startTick);
  Player_beginPass(first);
  gameState = Restart;
  Game_pass();
  Player_stop();
  const TapeStart& s = tape.start;
  lastSteerTick = s.lastSteerTick;
  lastShotTick = s.lastShotTick;
  explosion.x = s.explosionX;
  explosion.y = s.explosionY;
  explosion.direction = s.explosionFrame;
  explosion.modeTicks = s.explosionTicks;
  frameRateOn = s.frameRateOn;
  // The keys as the recording's player had them bound (the watcher's come back afterwards).
  Input_setBindings(s.bindings);
  Input_setStart(s.input);

  TapeReader reader;
  Tape_startReading(&reader, &tape);
  TapePass pass;
  uint32_t i = 0;
  for (; i < tape.passCount; i++) {
    if (!Tape_readPass(&reader, &pass, out.why, sizeof out.why)) break;
    if (live && playerInterrupts(kept)) {
      out.stopped = true;
      break;
    }
    Player_beginPass(pass);
    Game_pass();
    const bool matched = Player_passMatched();
    Player_stop();
    if (!matched) {
      std::snprintf(out.why, sizeof out.why,
                    "the game read its clock otherwise than recorded in pass %u of %u",
                    (unsigned)i + 1, (unsigned)tape.passCount);
      break;
    }
    if (gameState != Playing) break;
  }
  if (out.stopped || out.why[0]) return out;
  const bool ended = gameState != Playing;
  if (ended && noCarDriving()) out.reached = (int32_t)(elapsedSeconds * 100.0);
  if (!ended) {
    std::snprintf(out.why, sizeof out.why, "the game was still running after the last of its %u passes",
                  (unsigned)tape.passCount);
  } else if (i + 1 != tape.passCount) {
    std::snprintf(out.why, sizeof out.why, "the game ended in pass %u, the recording has %u",
                  (unsigned)i + 1, (unsigned)tape.passCount);
  } else if (out.reached < 0) {
    std::snprintf(out.why, sizeof out.why, "the game ended without every car out of action");
  } else if (Tape_gameState() != tape.endState) {
    std::snprintf(out.why, sizeof out.why, "the game ended in another state than recorded");
  } else {
    out.played = true;
  }
  return out;
}

// Plays a tape in the window, at the recorded pace, with the label; the game is as it was
// afterwards. False when the replay did not play as recorded (told with Sys_message).
static bool watch(const Tape& tape, const char* name) {
  World world;
  keepWorld(&world);
  std::snprintf(watchedName, sizeof watchedName, "%.*s", REPLAY_NAME, name);
  watching = true;
  noteHeldKeys();
  std::vector<InEvent> kept;
  const Outcome out = runTape(tape, true, &kept);
  // The last picture stays a moment, as the game's end does; any key goes on.
  if (out.played) {
    const uint32_t shown = Sys_ticks();
    while (!quitRequested && (uint32_t)(Sys_ticks() - shown) < 2000 && !playerInterrupts(&kept))
      Sys_sleep(10);
  }
  watching = false;
  Game_endPause();
  Sfx_loop(soundTurret, 0, 0, 0);
  Sfx_loop(soundTracks, 0, 0, 0);
  Sfx_loop(soundCrackle, 0, 0, 0);
  putBackWorld(&world);
  // What the player did meanwhile besides stopping it reaches the game as it happened.
  for (const InEvent& e : kept) In_push(e);
  if (!out.played && !out.stopped && out.why[0]) {
    char text[300];
    std::snprintf(text, sizeof text, "The replay does not play as recorded: %s.", out.why);
    Sys_message(text);
  }
  return out.played || out.stopped;
}

// ---------------------------------------------------------------- the best-times screen

static int chooserRow = -1;        // a controller picks the row to watch; -1: not choosing
static uint32_t noReplayUntil = 0;  // tick count until which "NO REPLAY" shows

// The bitmap font at half size, for the label and notes.
static void smallText(const char* text, int32_t x, int32_t y, Surface* target) {
  enum { W = 24, H = 46 };
  for (int32_t i = 0; text[i]; ++i) {
    const uint8_t c = (uint8_t)text[i];
    if (c < 0x20 || c >= 0x70) continue;
    const Rect source = {W * (c % 16), H * (c / 16 - 2), W * (c % 16) + W, H * (c / 16 - 2) + H};
    const Rect dest = {x + W / 2 * i, y, x + W / 2 * i + W / 2, y + H / 2};
    Surface_blit(target, &dest, bmpText, &source, 1);
  }
}

bool Replays_watching() { return watching; }

void Replays_drawLabel(Surface* target) {
  if (!watching) return;
  char text[REPLAY_NAME + 16];
  std::snprintf(text, sizeof text, "REPLAY  %s", watchedName);
  smallText(text, 8, 8, target);
}

static bool entryOpen() {
  return entryRow >= 0 && entryRow < TOPTIME_ROWS && entryCursor >= 0 &&
         entryCursor < TOPTIME_ENTRY_LENGTH;
}

void Replays_drawTable(Surface* target) {
  if (entryOpen()) return;
  if (chooserRow >= 0) Text_bitmap(">", 4, 200 + 46 * chooserRow, 1, target);
  if ((int32_t)(noReplayUntil - Sys_ticks()) > 0) smallText("NO REPLAY OF THIS ROW", 30, 470, target);
}

static void watchRow(int row) {
  Tape tape;
  ReplayHeader header;
  char why[300];
  if (!ReplayStore_load(row, &tape, &header, why, sizeof why)) {
    if (why[0]) Sys_message(why);
    noReplayUntil = Sys_ticks() + 2000;
    return;
  }
  watch(tape, topTimeList.names[row]);
}

void Replays_tableInput() {
  if (entryOpen()) {
    chooserRow = -1;
    return;
  }
  const uint8_t* pressed = input.pressed;
  for (int row = 0; row < TOPTIME_ROWS; row++) {
    if (pressed[ACT_REPLAY_1 + row]) {
      chooserRow = -1;
      watchRow(row);
      return;
    }
  }
  if (chooserRow < 0) {
    if (pressed[ACT_REPLAY_PICK]) chooserRow = 0;
    return;
  }
  if (pressed[ACT_LETTER_UP]) chooserRow = (chooserRow + TOPTIME_ROWS - 1) % TOPTIME_ROWS;
  if (pressed[ACT_LETTER_DOWN]) chooserRow = (chooserRow + 1) % TOPTIME_ROWS;
  if (pressed[ACT_LETTER_DELETE]) chooserRow = -1;
  if (chooserRow >= 0 && (pressed[ACT_REPLAY_PICK] || pressed[ACT_LETTER_NEXT])) {
    const int row = chooserRow;
    chooserRow = -1;
    watchRow(row);
  }
}

// ---------------------------------------------------------------- saving

void Replays_save() { ReplayStore_save(&pending); }

void Replays_forget() {
  Recorder_drop();
  pending.clear();
}

// ---------------------------------------------------------------- the command line

static bool loadFile(const char* path, Tape* tape, ReplayHeader* header) {
  char why[300];
  if (ReplayStore_readFile(path, tape, header, why, sizeof why)) return true;
  std::fprintf(stderr, "walzenritt: %s %s\n", path, why);
  return false;
}

int Replays_playFile(const char* path) {
  Tape tape;
  ReplayHeader header;
  if (!loadFile(path, &tape, &header)) return 1;
  Game_replayOnly(true);
  const int started = Game_open(nullptr);
  if (started < 0) return 1;
  int rc = 1;
  if (started && !quitRequested) rc = watch(tape, header.name) ? 0 : 1;
  quitRequested = 1;
  Game_close();
  Game_replayOnly(false);
  return rc;
}

// A clock of the verification's own: it moves on only when the game waits.
static uint32_t fakeNow = 0;
static uint32_t fakeClock() { return fakeNow; }
static void fakeSleep(uint32_t ms) { fakeNow += ms; }
static void quietBox(const char*) {}

VerifyCode Verify_bytes(const uint8_t* bytes, size_t size, Verdict* verdict, const volatile int*) {
  Tape tape;
  if (!Verify_decode(bytes, size, verdict, &tape)) return verdict->code;
  Sys_headless();
  fakeNow = 1;
  Sys_setClock(fakeClock);
  Sys_setSleep(fakeSleep);
  Sys_setMessageHook(quietBox);
  Game_replayOnly(true);
  if (Game_open(nullptr) != 1) {
    Sys_setClock(nullptr);
    Sys_setSleep(nullptr);
    Sys_setMessageHook(nullptr);
    Game_replayOnly(false);
    verdict->code = VERIFY_DIFFERS;
    verdict->reason = "the game did not start to verify it";
    return verdict->code;
  }
  Display_setHeadless(true);
  watching = true;
  std::snprintf(watchedName, sizeof watchedName, "%.*s", REPLAY_NAME, verdict->header.name);
  const Outcome out = runTape(tape, false, nullptr);
  watching = false;
  Display_setHeadless(false);
  quitRequested = 1;
  Game_close();
  Sys_setClock(nullptr);
  Sys_setSleep(nullptr);
  Sys_setMessageHook(nullptr);
  Game_replayOnly(false);

  verdict->reached = out.reached;
  if (out.played && out.reached == tape.hundredths) {
    verdict->code = VERIFY_OK;
  } else if (out.played) {
    verdict->code = VERIFY_DIFFERS;
    verdict->reason = "the game reaches another time than the recorded one";
  } else {
    const bool unfinished = std::strstr(out.why, "still running") || std::strstr(out.why, "without every car");
    verdict->code = unfinished ? VERIFY_UNFINISHED : VERIFY_DIFFERS;
    verdict->reason = out.why;
  }
  return verdict->code;
}

int Replays_verifyFile(const char* path) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!Verify_readFile(path, &bytes, &why)) {
    std::fprintf(stderr, "walzenritt: %s %s\n", path, why.c_str());
    return 1;
  }
  Verdict v;
  Tape unused;
  Verify_decode(bytes.data(), bytes.size(), &v, &unused);
  if (v.code != VERIFY_OK && v.code != VERIFY_UNFINISHED) {
    std::fprintf(stderr, "walzenritt: %s %s\n", path, v.reason.c_str() + 9);
    return 1;
  }
  Verify_bytes(bytes.data(), bytes.size(), &v);
  std::printf("replay:        %s\nname:          %s\nrecorded by:   %s\n", path,
              Verify_printable(v.header.name, REPLAY_NAME, false).c_str(),
              Verify_printable(v.header.identity, sizeof v.header.identity, false).c_str());
  if (v.reached >= 0)
    std::printf("time reached:  %d.%02d s\n", v.reached / 100, v.reached % 100);
  else
    std::printf("time reached:  none\n");
  std::printf("recorded time: %d.%02d s\n", v.recorded / 100, v.recorded % 100);
  if (v.code == VERIFY_OK) {
    std::printf("verified\n");
    return 0;
  }
  std::printf("not verified: %s\n", v.reason.c_str());
  return 1;
}

int Replays_export(int row, const char* folder) {
  if (row < 1 || row > TOPTIME_ROWS) {
    std::fprintf(stderr, "walzenritt: there is no row %d (rows 1 to %d)\n", row, TOPTIME_ROWS);
    return 2;
  }
  char why[400], written[1200];
  if (!ReplayStore_export(row - 1, folder, written, sizeof written, why, sizeof why)) {
    std::fprintf(stderr, "walzenritt: %s\n", why);
    return 1;
  }
  std::printf("%s\n", written);
  return 0;
}
