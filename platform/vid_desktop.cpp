// vid_desktop.cpp -- the window on a desktop: full screen, Alt+Enter through SDL
#include <SDL.h>

#include "platform/vid_internal.h"

uint32_t Vid_targetWindowFlags() {
  return SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
}

bool Vid_targetToggleFullscreen() { return false; }
