// From SDL ready to the title picture on screen, in a fresh process as a player starts the
// game: window, pictures, sounds, frame sets and masks. Prints milliseconds; run it several
// times (tools/footprint.sh does, with SDL's dummy drivers).
#include <SDL.h>

#include <cstdio>

#include "app/game.h"
#include "platform/sys.h"

static void quiet(const char*) {}

int main(int, char**) {
  Sys_setMessageHook(quiet);
  if (SDL_Init(0) != 0) return 1;
  const Uint64 start = SDL_GetPerformanceCounter();
  if (Game_open(nullptr) != 1) return 1;
  const double ms = (double)(SDL_GetPerformanceCounter() - start) * 1000.0 /
                    (double)SDL_GetPerformanceFrequency();
  std::printf("%.2f\n", ms);
  Game_close();
  SDL_Quit();
  return 0;
}
