// The least a full-screen 800 x 600 game can hold: a window, a renderer, a 16-bit picture
// filled and presented every 50 ms, nothing else. tools/footprint.sh compares the game's
// memory with this program's under the same display.
//
//   walzenritt_footprint_floor [FRAMES]    (default 100)
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 100;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  // The window as the game makes it: the desktop's size, full screen.
  SDL_DisplayMode desktop{};
  int w = 800, h = 600;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    w = desktop.w;
    h = desktop.h;
  }
  SDL_Window* window = SDL_CreateWindow(
      "floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
      SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) return 1;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  SDL_Log("floor: renderer %s, window %d x %d", info.name, w, h);
  SDL_RenderSetLogicalSize(renderer, 800, 600);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                                           SDL_TEXTUREACCESS_STREAMING, 800, 600);
  if (!texture) return 1;
  std::vector<uint16_t> picture(800 * 600);
  for (int f = 0; f < frames; f++) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    for (size_t i = 0; i < picture.size(); i++) picture[i] = (uint16_t)(i + f);
    SDL_UpdateTexture(texture, nullptr, picture.data(), 800 * 2);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_Delay(50);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
