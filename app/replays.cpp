// replays.cpp -- every game recorded; the replays of the best times watched, played, verified
// and exported
//
// A game is recorded from the pass after the one that started it (Return on the title, F2 on
// the best times) to the pass that ends it: the tape holds what the devices handed on and what
// the game clock read, pass by pass, and the few things a new game does not reset. Played back,
// the same passes run on the same input and the same clock readings and so play the same game.
#include "app/replays.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/live.h"
#include "besttimes/toptimelist.h"
#include "game/world_draw.h"
#include "gfx/text.h"
#include "input/devices.h"
#include "platform/in.h"
#include "platform/sys.h"
#include "replays/play.h"
#include "replays/replay_file.h"
#include "replays/replay_store.h"
#include "replays/verify.h"
#include "sound/sound.h"

// ---------------------------------------------------------------- recording

// Finished games that entered the table, waiting for their rows to be saved.
static std::vector<std::unique_ptr<Tape>> pending;
// The live game's recording.
static Recorder recorder;
// A replay is playing: the label shows.
static bool watching = false;
static char watchedName[REPLAY_NAME + 1];

static TapeStart startNow() {
  TapeStart s{};
  s.startTick = (uint32_t)gameStartTick;
  s.lastSteerTick = liveWorld.lastSteerTick;
  s.lastShotTick = liveWorld.lastShotTick;
  s.explosionX = liveWorld.explosion.x;
  s.explosionY = liveWorld.explosion.y;
  s.explosionFrame = liveWorld.explosion.direction;
  s.explosionTicks = liveWorld.explosion.modeTicks;
  s.frameRateOn = frameRateOn ? 1 : 0;
  Input_getStart(&liveInput, &s.input);
  s.bindings = Input_bindings(&liveInput);
  s.repeatsPress = liveInput.repeatsPress;
  return s;
}

bool Replays_away(bool live) { return Recorder_away(&recorder, live); }

void Replays_afterPass(int32_t before) {
  // A game ended: the table as stored now (another game may have saved meanwhile), its row put in.
  if (before == Playing && gameState != Playing) TopTimeList_refresh();
  if (Recorder_on(&recorder)) {
    Recorder_passDone(&recorder, liveWorld);
    if (gameState == Playing) return;
    // The game ended: finished (every car out, not given up) and in the table, it keeps its tape.
    const int32_t hundredths = (int32_t)(elapsedSeconds * 100.0);
    const bool entered = World_finished(liveWorld) && elapsedSeconds < 999999.0 && entryRow >= 0 &&
                         entryRow < TOPTIME_ROWS && topTimeList.times[entryRow] == hundredths;
    if (!entered) {
      Recorder_drop(&recorder);
      return;
    }
    Tape* tape = Recorder_finish(&recorder, hundredths, liveWorld);
    if (tape) pending.emplace_back(tape);
    return;
  }
  if (before != Playing && gameState == Playing)
    Recorder_start(&recorder, startNow(), &liveInput, &liveClock);
}

// ---------------------------------------------------------------- watching a tape

// Keys held as the replay began (the one that started it): their own repeats, even when the
// system sends them as fresh presses, do not stop it; a press after they went up does.
static std::vector<int32_t> heldAtStart;

static void noteHeldKeys() {
  InputStart now;
  Input_getStart(&liveInput, &now);
  heldAtStart.clear();
  for (int dik = 0; dik < 256; dik++)
    if ((now.keysHeld[dik / 8] >> (dik % 8)) & 1)
      heldAtStart.push_back(Input_positionOf(&liveInput, (uint8_t)dik));
}

// The player's devices while a replay plays: true when a key (not a modifier alone), a mouse
// button or a controller button went down, or the window closed. Other events are kept, to be
// handed on once the replay is over.
static bool playerInterrupts(std::vector<InEvent>* kept) {
  InEvent e;
  bool stop = false;
  while (In_poll(&e)) {
    if (Input_screenshotKey(&liveInput, e)) continue;  // a screenshot of the replay, which goes on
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

static void stopLoops() {
  Sound_loop(soundTurret, 0, 0, 0);
  Sound_loop(soundTracks, 0, 0, 0);
  Sound_loop(soundCrackle, 0, 0, 0);
}

// Plays a tape in the window at the recorded pace, with its sound and the label, in a world
// of its own: the live game, its table and its input stay as they are. False when the replay
// did not play as recorded (told with Sys_message).
static bool watch(const Tape& tape, const char* name) {
  std::snprintf(watchedName, sizeof watchedName, "%.*s", REPLAY_NAME, name);
  watching = true;
  noteHeldKeys();
  std::vector<InEvent> kept;
  std::unique_ptr<ReplayRun> run(new ReplayRun);
  ReplayRun_start(run.get(), tape);
  bool showFrameRate = tape.start.frameRateOn != 0;
  bool soundPaused = false, stopped = false;
  RunStep step = RUN_ON;
  while (step == RUN_ON && run->passesPlayed < tape.passCount) {
    const uint32_t t0 = Sys_ticks();
    if (playerInterrupts(&kept)) {
      stopped = true;
      break;
    }
    SfxCalls sounds;
    bool played = false;
    step = ReplayRun_pass(run.get(), &sounds, &played);
    if (step == RUN_FAILED) break;
    if (run->pause.on != soundPaused) Sound_pause(soundPaused = run->pause.on);
    if (played) {
      Game_playSounds(sounds);
      if (run->input.state.showFrameRate) showFrameRate = true;
      Game_drawPlaying(run->world, run->input.state, showFrameRate, backBuffer);
    } else {
      Game_drawPause(backBuffer);
    }
    Replays_drawLabel(backBuffer);
    Display_flip();
    if (played) Sound_loop(soundMusic, 0, 0, 1);
    Game_waitSince(t0, 50);
    frameRate = 1.0 / ((double)(uint32_t)(Sys_ticks() - t0) / 1000.0);
  }
  int32_t reached = -1;
  char why[200] = "";
  const bool playedAsRecorded = !stopped && ReplayRun_playedAsRecorded(run.get(), &reached, why, sizeof why);
  // The last picture stays a moment, as the game's end does; any key goes on.
  if (playedAsRecorded) {
    const uint32_t shown = Sys_ticks();
    while (!quitRequested && (uint32_t)(Sys_ticks() - shown) < 2000 && !playerInterrupts(&kept))
      Sys_sleep(10);
  }
  ReplayRun_release(run.get());
  watching = false;
  if (soundPaused) Sound_pause(false);
  stopLoops();
  // What the player did meanwhile besides stopping it reaches the game as it happened.
  for (const InEvent& e : kept) In_push(e);
  if (!playedAsRecorded && !stopped && why[0]) {
    char text[300];
    std::snprintf(text, sizeof text, "The replay does not play as recorded: %s.", why);
    Sys_message(text);
  }
  return playedAsRecorded || stopped;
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
  std::snprintf(text, sizeof text, "WIEDERHOLUNG  %s", watchedName);
  smallText(text, 8, 8, target);
}

static bool entryOpen() {
  return entryRow >= 0 && entryRow < TOPTIME_ROWS && entryCursor >= 0 &&
         entryCursor < TOPTIME_ENTRY_LENGTH;
}

void Replays_drawTable(Surface* target) {
  if (entryOpen()) return;
  if (chooserRow >= 0) Text_bitmap(">", 4, 200 + 46 * chooserRow, 1, target);
  if ((int32_t)(noReplayUntil - Sys_ticks()) > 0) smallText("KEINE AUFZEICHNUNG ZU DIESEM PLATZ", 30, 470, target);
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
  Recorder_drop(&recorder);
  pending.clear();
  ReplayStore_forget();
}

// ---------------------------------------------------------------- the command line

static bool loadFile(const char* path, Tape* tape, ReplayHeader* header) {
  char why[300];
  if (ReplayStore_readFile(path, tape, header, why, sizeof why)) return true;
  std::fprintf(stderr, "walzenritt: %s %s\n", path, why);
  return false;
}

bool Replays_loadFile(const char* path, Tape* tape, ReplayHeader* header) {
  return loadFile(path, tape, header);
}

bool Replays_watch(const Tape& tape, const char* name) { return watch(tape, name); }

// A signal ends a long verification within a pass: it is not verified.
static volatile int stopVerifying = 0;
static void onStopSignal(int) { stopVerifying = 1; }
static const volatile int* Replays_stopFlag() {
  stopVerifying = 0;
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
#ifdef SIGHUP
  std::signal(SIGHUP, onStopSignal);
#endif
  return &stopVerifying;
}

int Replays_verifyFile(const char* path) {
  const volatile int* stop = Replays_stopFlag();
  std::vector<uint8_t> bytes;
  std::string why;
  if (!Verify_readFile(path, &bytes, &why)) {
    std::fprintf(stderr, "walzenritt: %s %s\n", path, why.c_str());
    return 1;
  }
  Verdict v;
  if (!Verify_inspect(bytes.data(), bytes.size(), &v)) {
    std::fprintf(stderr, "walzenritt: %s %s\n", path, v.reason.c_str() + 9);
    return 1;
  }
  Verify_bytes(bytes.data(), bytes.size(), &v, stop);
  std::printf("replay:        %s\nname:          %s\nrecorded by:   %s\n", path,
              Verify_printable(v.header.name, REPLAY_NAME, true).c_str(),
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
