// test_env.cpp -- every test binary runs without a display or a sound card unless told otherwise
#include <SDL.h>

namespace {
struct HeadlessDrivers {
  HeadlessDrivers() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_setenv("SDL_RENDER_DRIVER", "software", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} headless;
}  // namespace
