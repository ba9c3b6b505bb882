// vid_internal.h -- what the other platform files may know of the window
#pragma once
#include <SDL.h>

SDL_Window* Vid_window();
SDL_Renderer* Vid_renderer();
// The surface presented last (the picture on screen), null before the first.
struct Surface;
Surface* Vid_shown();

// What differs by target (vid_desktop.cpp, vid_web.cpp): the window's flags at creation, and
// Alt+Enter, which returns true when the target switched full screen its own way.
uint32_t Vid_targetWindowFlags();
bool Vid_targetToggleFullscreen();

#ifdef __EMSCRIPTEN__
// The picture (800 x 600, RGB565) onto the page's canvas as it is; the page scales it.
bool Vid_targetPresent(SDL_Surface* picture);
#endif
