// demo.cpp -- the title's demo: the best game played while nobody plays
#include "app/demo.h"

#include <cstdio>
#include <memory>

#include "app/live.h"
#include "app/replays.h"
#include "gfx/display.h"
#include "input/devices.h"
#include "platform/res.h"
#include "platform/sys.h"
#include "replays/replay_file.h"
#include "replays/replay_store.h"
#include "sound/sound.h"

// The demo's whole state. Demo_stop resets it to these defaults, which also restarts idle
// counting.
static struct {
  bool idleKnown = false;
  uint32_t idleSince = 0;
  // -1 until the mouse is first seen, so its first reported position does not count as input.
  int32_t mouseX = -1, mouseY = -1;
  bool swallowStart = false;  // the key that ended a demo is still held: it starts nothing
  Tape tape;
  // Owns the replay run while a demo plays; begin makes it and finish releases it.
  std::unique_ptr<ReplayRun> run;  // null: no demo plays
  bool showFrameRate = false, soundPaused = false;
  bool ended = false;    // its recording ran out: the last picture stays a moment
  uint32_t endedAt = 0;
} demo;
static DemoRecord record;

const DemoRecord& Demo_last() { return record; }
bool Demo_running() { return demo.run != nullptr; }

bool Demo_bundledTape(Tape* tape, char* why, size_t whySize) {
  const Resource* r = Res_find("DEMO_REPLAY");
  if (!r) {
    std::snprintf(why, whySize, "the build holds no demo");
    return false;
  }
  ReplayHeader header;
  return ReplayFile_decode(r->data, r->size, tape, &header, why, whySize);
}

static void restartIdle() {
  demo.idleKnown = true;
  demo.idleSince = Sys_ticks();
}

static void begin() {
  ReplayHeader header;
  char why[300] = "";
  // Resets the record for this demo and keeps the running count.
  record = DemoRecord{record.count + 1};
  // Row 0's saved replay is tried first. The bundled tape is used only when that fails.
  if (!ReplayStore_load(0, &demo.tape, &header, why, sizeof why)) {
    record.bundled = true;
    if (!Demo_bundledTape(&demo.tape, why, sizeof why)) {
      std::fprintf(stderr, "Walzenritt: no demo: %s\n", why);
      // With no tape at all, the idle time restarts, so the next try comes after another 20 s.
      restartIdle();
      return;
    }
  }
  demo.run.reset(new ReplayRun);
  ReplayRun_start(demo.run.get(), demo.tape);
  record.passCount = demo.tape.passCount;
  demo.showFrameRate = demo.tape.start.frameRateOn != 0;
  demo.soundPaused = demo.ended = false;
}

static void finish(bool byPlayer) {
  ReplayRun* run = demo.run.get();
  record.passesRun = run->passesPlayed;
  record.stoppedByPlayer = byPlayer;
  int32_t reached = -1;
  char why[200];
  // Counted only when the demo ran out by itself and the run checks as recorded.
  record.playedAsRecorded = !byPlayer && ReplayRun_playedAsRecorded(run, &reached, why, sizeof why);
  ReplayRun_release(run);
  demo.run.reset();
  if (demo.soundPaused) Sound_pause(false);
  Sound_loop(soundTurret, 0, 0, 0);
  Sound_loop(soundTracks, 0, 0, 0);
  Sound_loop(soundCrackle, 0, 0, 0);
  // Stops all four looped sounds, including music, that the demo's passes may have started.
  Sound_loop(soundMusic, 0, 0, 0);
  // The title again, as the game started with it.
  const Rect screen{0, 0, 800, 600};
  if (primarySurface && bmpStartup) Surface_blit(primarySurface, &screen, bmpStartup, &screen, 0);
  restartIdle();
}

bool Demo_titleInput(const InputState& in) {
  bool busy = Input_anyPress(&liveInput);
  for (int a = 0; a < ACT_COUNT && !busy; a++) busy = in.held[a] != 0;
  if (in.mouseX != demo.mouseX || in.mouseY != demo.mouseY) {
    // A mouse move counts as input only after a first position is known.
    busy = busy || demo.mouseX >= 0;
    demo.mouseX = in.mouseX;
    demo.mouseY = in.mouseY;
  }
  // The first call starts the idle clock; any input restarts it.
  if (busy || !demo.idleKnown) restartIdle();
  // The press that ended a demo blocks a start until start is released.
  if (demo.swallowStart && !in.start) demo.swallowStart = false;
  if (!busy && (uint32_t)(Sys_ticks() - demo.idleSince) >= DEMO_IDLE_MS) begin();
  return !demo.swallowStart;
}

void Demo_pass() {
  if (!demo.run) return;
  const uint32_t t0 = Sys_ticks();
  Input_poll(&liveInput);
  if (input.quit) {  // Escape quits at once, the demo with it
    finish(true);
    gameState = Quit;
    return;
  }
  if (Input_anyPress(&liveInput)) {
    finish(true);
    demo.swallowStart = true;
    return;
  }
  ReplayRun* run = demo.run.get();
  // An ended demo only counts down; input was already checked above.
  if (demo.ended) {
    // Its last picture stays two seconds, as the end of a replay watched.
    if ((uint32_t)(Sys_ticks() - demo.endedAt) >= 2000) finish(false);
    else Game_waitSince(t0, 50);
    return;
  }
  SfxCalls sounds;
  bool played = false;
  const RunStep step = ReplayRun_pass(run, &sounds, &played);
  if (step == RUN_FAILED) {
    std::fprintf(stderr, "Walzenritt: the demo does not play as recorded: %s\n", run->why);
    finish(false);
    return;
  }
  // The sound pause follows the recorded game's pause, changed only when it differs.
  if (run->pause.on != demo.soundPaused) Sound_pause(demo.soundPaused = run->pause.on);
  if (played) {
    Game_playSounds(sounds);
    if (run->input.state.showFrameRate) demo.showFrameRate = true;
    Game_drawPlaying(run->world, run->input.state, demo.showFrameRate, backBuffer);
  } else {
    Game_drawPause(backBuffer);
  }
  Replays_smallText("DEMO", 8, 8, backBuffer);
  Display_flip();
  if (played) Sound_loop(soundMusic, 0, 0, 1);
  // The demo also ends when it reaches the recorded pass count, even if the run has not reported
  // its end. Looped sounds stop so the held last picture is silent apart from music.
  if (step == RUN_ENDED || run->passesPlayed >= demo.tape.passCount) {
    demo.ended = true;
    demo.endedAt = Sys_ticks();
    Sound_loop(soundTurret, 0, 0, 0);
    Sound_loop(soundTracks, 0, 0, 0);
    Sound_loop(soundCrackle, 0, 0, 0);
  }
  Game_waitSince(t0, 50);
}

void Demo_stop() {
  if (demo.run) finish(true);
  // Resetting after finish clears the swallowed start and the idle clock.
  demo = {};
}
