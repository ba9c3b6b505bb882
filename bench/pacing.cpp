// pacing.cpp -- how long paced frames last, and what the pacing costs the processor
//
// Runs the real game headless on the real clock: the title's processor use and how soon
// after Return the clock starts, then 1000 paced playing frames (a histogram of their
// lengths on the tick count, and the main thread's processor time per second of play),
// then the same 1000 frames with the wait skipped, which is the frame work's own cost.
// Run on a quiet machine: build/test/bench/walzenritt_pacing [frames] [sharp]
// ("sharp": the sharp scaling kept however slow the present, as a scaling set in the settings
// file keeps it; without it a slow present falls back to the one-step scaling, and the
// program says after how many frames).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "app/game.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "game/world.h"
#include "input/input.h"
#include "platform/in.h"
#include "platform/sys.h"

static double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
static double wallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static uint32_t skipped = 0;  // milliseconds of waiting skipped in the work-only run
static uint32_t skipClock() { return (uint32_t)SDL_GetTicks() + skipped; }
static void skipSleep(uint32_t ms) { skipped += ms; }
static void skipYield() { skipped += 1; }
static void quiet(const char*) {}

static uint32_t pressedAt = 0;
static int pressLater(void* delayMs) {
  SDL_Delay((uint32_t)(uintptr_t)delayMs);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.state = SDL_PRESSED;
  pressedAt = SDL_GetTicks();
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
  return 0;
}

// Plays `frames` playing frames; a game that ends is started again at once.
static void play(int frames, std::map<uint32_t, int>* lengths) {
  for (int i = 0; i < frames && !quitRequested; i++) {
    if (gameState != Playing) {
      gameState = Restart;
      Game_pass();
    }
    Game_handleMessages();
    Game_pass();
    if (lengths) (*lengths)[(uint32_t)(1000.0 / frameRate + 0.5)]++;
  }
}

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 1000;
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
  SDL_setenv("SDL_RENDER_DRIVER", "software", 0);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
  Sys_setMessageHook(quiet);
  if (argc > 2 && std::strcmp(argv[2], "sharp") == 0) Game_pinScaling(true);
  if (Game_open(nullptr) != 1) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }

  // The title alone for two seconds.
  double cpu0 = threadSeconds(), wall0 = wallSeconds();
  while (wallSeconds() - wall0 < 2.0 && !quitRequested) {
    Game_handleMessages();
    Game_pass();
  }
  const double titleShare = (threadSeconds() - cpu0) / (wallSeconds() - wall0);

  // Return pressed at odd moments from another thread; how long until the clock starts.
  uint32_t worstStart = 0, sumStart = 0;
  const int presses = 20;
  for (int k = 0; k < presses && !quitRequested; k++) {
    gameState = Title;
    Input_clearAll(&liveInput);
    SDL_Thread* t = SDL_CreateThread(pressLater, "press", (void*)(uintptr_t)(30 + 7 * k));
    while (gameState == Title && !quitRequested) {
      Game_handleMessages();
      Game_pass();
    }
    SDL_WaitThread(t, nullptr);
    const uint32_t late = (uint32_t)gameStartTick - pressedAt;
    sumStart += late;
    if (late > worstStart) worstStart = late;
  }
  Game_handleMessages();

  std::map<uint32_t, int> lengths;
  cpu0 = threadSeconds();
  wall0 = wallSeconds();
  play(frames, &lengths);
  const bool fellBack = Game_scaledDownForPace();
  const double pacedCpu = threadSeconds() - cpu0, pacedWall = wallSeconds() - wall0;

  Sys_setClock(skipClock);
  Sys_setSleep(skipSleep);
  Sys_setNap(skipYield);
  cpu0 = threadSeconds();
  play(frames, nullptr);
  const double workCpu = threadSeconds() - cpu0;
  if (quitRequested) {  // SIGTERM or SIGINT: no figures from a cut run
    std::fprintf(stderr, "stopped\n");
    Game_close();
    return 1;
  }

  std::printf("title: %.2f%% of a core; clock started %.1f ms after Return on average, %u ms at worst (%d presses)\n",
              100.0 * titleShare, (double)sumStart / presses, worstStart, presses);
  std::printf("%d paced playing frames in %.2f s; frame length on the tick count:\n", frames,
              pacedWall);
  for (const auto& l : lengths)
    std::printf("  %3u ms: %5d (%.1f%%)\n", l.first, l.second, 100.0 * l.second / frames);
  std::printf("scaling: %s\n", fellBack ? "fell back to one step" : "kept");
  const double playSeconds = frames * 0.05;
  std::printf("main thread per second of play: paced %.1f ms, frame work alone %.1f ms, ratio %.2f\n",
              1000.0 * pacedCpu / playSeconds, 1000.0 * workCpu / playSeconds, pacedCpu / workCpu);
  Game_close();  // on the skipping clock: the end picture passes at once
  return 0;
}
