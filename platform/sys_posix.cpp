// sys_posix.cpp -- the sleep below a millisecond and the player's data folder on POSIX
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/sys.h"
#include "platform/sys_target.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A browser's timer wakes the page a millisecond or two late, and never sooner than 4 ms
// once timers follow each other (each of the game's waits is one): the page has its turn
// for all but the last 2 ms, which are waited on the clock, so that a frame starts on time.
// A program built without Asyncify cannot give the page its turn: it waits on the clock.
void SysOs_sleep(uint32_t ms) {
  const double end = emscripten_get_now() + ms;
  if (ms >= 6 && emscripten_has_asyncify()) emscripten_sleep(ms - 2);
  while (emscripten_get_now() < end) {
  }
}
#else
void SysOs_sleep(uint32_t ms) { SDL_Delay(ms); }
#endif

void SysOs_nap() {
  // A quarter of a millisecond (and the timer's slack) keeps the end of a wait within
  // the tick it waits for, at a handful of wake-ups per frame.
  const timespec nap{0, 250000};
  nanosleep(&nap, nullptr);
}

// An X11 box without the game's display would open a connection of its own, or hang
// without a server: only the game's own display shows boxes.
bool SysOs_boxWithoutVideo() { return false; }

bool Sys_enterDataFolder(char* why, int whySize) {
  // Only an absolute XDG_DATA_HOME counts; SDL takes any value as it is.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] != '/') unsetenv("XDG_DATA_HOME");
  char* path = SDL_GetPrefPath("", "walzenritt");  // made with its parents, mode 0700
  if (!path) {
    SDL_snprintf(why, whySize, "%s", SDL_GetError());
    return false;
  }
  const bool ok = chdir(path) == 0;
  if (!ok) SDL_snprintf(why, whySize, "cannot change into %s", path);
  SDL_free(path);
  return ok;
}
