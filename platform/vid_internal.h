// vid_internal.h -- what the other platform files may know of the window
#pragma once
#include <SDL.h>

SDL_Window* Vid_window();
// Events the display handles itself before input sees them: Alt+Enter (its Return
// never reaches the game) and a new window size. True when the event was used up.
bool Vid_takeEvent(const SDL_Event& e);
SDL_Renderer* Vid_renderer();
