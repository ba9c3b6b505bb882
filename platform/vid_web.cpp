// vid_web.cpp -- the window in a browser: the page's canvas, sized by the page; full screen
// is the page's too (its button, F11, and Alt+Enter through the game)
#include <SDL.h>
#include <emscripten.h>

#include "platform/vid_internal.h"

uint32_t Vid_targetWindowFlags() {
  // Resizable: SDL follows the size the page gives the canvas, in device pixels.
  return SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
}

EM_JS(void, toggleFullscreen, (), {
  if (Module['toggleFullscreen']) Module['toggleFullscreen']();
});

bool Vid_targetToggleFullscreen() {
  toggleFullscreen();
  return true;
}
