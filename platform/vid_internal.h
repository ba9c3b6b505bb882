// vid_internal.h -- what the other platform files may know of the window
#pragma once
#include <SDL.h>

SDL_Window* Vid_window();
SDL_Renderer* Vid_renderer();
