// From SDL ready to the title picture on screen, in a fresh process as a player starts the
// game: window, pictures, sounds, frame sets and masks. Prints milliseconds; run it several
// times (tools/footprint.sh does). Prints the wall time and the process's processor time.
#include <SDL.h>

#include <cstdio>
#include <ctime>

#include "app/game.h"
#include "platform/sys.h"

static void quiet(const char*) {}

// After the measurement: the end picture's seven seconds pass at once.
static uint32_t skipped = 0;
static uint32_t fastClock() { return (uint32_t)SDL_GetTicks() + skipped; }
static void fastSleep(uint32_t ms) { skipped += ms; }

int main(int, char**) {
  Sys_setMessageHook(quiet);
  if (SDL_Init(0) != 0) return 1;
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  const Uint64 start = SDL_GetPerformanceCounter();
  if (Game_open(nullptr) != 1) return 1;
  const double ms = (double)(SDL_GetPerformanceCounter() - start) * 1000.0 /
                    (double)SDL_GetPerformanceFrequency();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  const double cpu = (double)(cpu1.tv_sec - cpu0.tv_sec) * 1000.0 + (double)(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
  std::printf("%.2f %.2f\n", ms, cpu);
  Sys_setClock(fastClock);
  Sys_setSleep(fastSleep);
  Game_close();
  SDL_Quit();
  return 0;
}
