// frame_floor.cpp -- the busiest playing frame against the floor, side by side
//
// The floor is what any program showing this picture pays: fill the 800 x 600 16-bit
// page, upload it, present it (the shown page filled and presented, nothing else). The playing frame is the real game's pass with the most on
// the field (bench/worst_frame.h). Both run in one process through the same window and
// renderer, in alternating blocks, with the pacing wait skipped, and each frame's
// processor time is taken for the whole process (the renderer's own threads included).
// tools/frame_floor.sh runs it on an Xvfb of its own:
//   walzenritt_frame_floor [FRAMES_PER_BLOCK] [BLOCKS] [fast]
// "fast" presents with the one-step scaling a slow renderer falls back to (else sharp).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/worst_frame.h"
#include "gfx/display.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "platform/vid_internal.h"

static double processSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static double wallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static uint32_t skipped = 0;  // milliseconds of pacing not waited
static uint32_t skipClock() { return (uint32_t)SDL_GetTicks() + skipped; }
static void skipSleep(uint32_t ms) { skipped += ms; }
static void skipNap() { skipped += 1; }
static void quiet(const char*) {}

static double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5));
  return v[i];
}

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, atoi(argv[1])) : 200;
  const int blocks = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Sys_setClock(skipClock);
  Sys_setSleep(skipSleep);
  Sys_setNap(skipNap);
  Sys_setMessageHook(quiet);
  if (Game_open(nullptr) != 1) {
    std::fprintf(stderr, "frame_floor: the game did not start\n");
    return 1;
  }
  // The scaling measured stays, however slow the present (no fallback midway).
  const bool fast = argc > 3 && std::strcmp(argv[3], "fast") == 0;
  Vid_setScaling(fast ? VID_SCALING_FAST : VID_SCALING_SHARP);
  Game_pinScaling(true);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(Vid_renderer(), &info);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(Vid_renderer(), &w, &h);

  std::vector<double> floorMs, playMs, floorWall, playWall;
  const WorstFrame scene = WorstFrame_begin();
  for (int b = -1; b < blocks; b++) {  // block -1 warms both up and is not counted
    for (int i = 0; i < frames; i++) {
      const double t0 = processSeconds(), w0 = wallSeconds();
      Surface_fillValue(primarySurface, 0xFF);
      Vid_present(primarySurface);
      const double t1 = processSeconds(), w1 = wallSeconds();
      if (b >= 0) floorMs.push_back(1000.0 * (t1 - t0)), floorWall.push_back(1000.0 * (w1 - w0));
    }
    for (int i = 0; i < frames; i++) {
      const double t0 = processSeconds(), w0 = wallSeconds();
      WorstFrame_pass(scene);
      const double t1 = processSeconds(), w1 = wallSeconds();
      if (b >= 0) playMs.push_back(1000.0 * (t1 - t0)), playWall.push_back(1000.0 * (w1 - w0));
    }
  }
  Game_close();

  const double f50 = percentile(floorMs, 0.5), p50 = percentile(playMs, 0.5);
  const double f90 = percentile(floorMs, 0.9), p90 = percentile(playMs, 0.9);
  std::printf("renderer %s, drawable %d x %d, %s scaling, %d frames of each\n", info.name, w, h,
              fast ? "one-step" : "sharp", (int)floorMs.size());
  std::printf("processor time, floor (fill, upload, present): median %.2f ms, 90th percentile %.2f ms\n", f50, f90);
  std::printf("processor time, busiest playing frame:        median %.2f ms, 90th percentile %.2f ms\n", p50, p90);
  std::printf("wall time, medians: floor %.2f ms, busiest playing frame %.2f ms\n",
              percentile(floorWall, 0.5), percentile(playWall, 0.5));
  std::printf("ratio (medians) %.2f, (90th percentiles) %.2f\n", p50 / f50, p90 / f90);
  return 0;
}
