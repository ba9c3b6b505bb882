// shot.cpp -- what a screenshot costs the game: the frame's share and the writing thread's
//
// Runs the real game headless (SDL's dummy video driver) and presses F12 as a player does:
//   1. the event pump of a frame with an F12 press (the picture copied, handed to the
//      writing thread) beside the pump of a frame without one;
//   2. the writing thread's work for one picture: PNG encoding and writing the new file
//      (synced to the disk);
//   3. paced playing frames on the real clock, with and without a screenshot every 10th
//      frame: how long the frames last while pictures are written beside them.
// The files go into a folder of its own under /tmp, removed at the end.
// Run: build/test/bench/walzenritt_shot [presses]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/game.h"
#include "gfx/display.h"
#include "input/input.h"
#include "platform/shot.h"
#include "platform/sys.h"

using Clock = std::chrono::steady_clock;

static double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

static void pushF12() {
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    SDL_PushEvent(&e);
  }
}

static void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const size_t n = ms.size();
  std::printf("  %-44s median %7.3f ms, 90%% %7.3f ms, max %7.3f ms (%zu)\n", what, ms[n / 2],
              ms[n * 9 / 10], ms[n - 1], n);
}

// Plays `frames` paced playing frames, F12 every `every`th (0: never); the lengths on the
// tick count.
static std::map<uint32_t, int> play(int frames, int every) {
  std::map<uint32_t, int> lengths;
  for (int i = 0; i < frames && !quitRequested; i++) {
    if (gameState != Playing) {
      gameState = Restart;
      Game_pass();
    }
    if (every && i % every == 0) pushF12();
    Game_handleMessages();
    Game_pass();
    lengths[(uint32_t)(1000.0 / frameRate + 0.5)]++;
  }
  return lengths;
}

static void quiet(const char*) {}

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::max(2, std::atoi(argv[1])) : 50;
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
  SDL_setenv("SDL_RENDER_DRIVER", "software", 0);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string folder = (std::filesystem::temp_directory_path() / "walzenritt-shot-bench-XXXXXX").string();
  if (!mkdtemp(&folder[0])) {
    std::perror("mkdtemp");
    return 1;
  }
  SDL_setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
  std::fclose(stderr);  // one "Screenshot saved" line a press
  Sys_setMessageHook(quiet);
  if (Game_open(nullptr) != 1) return 1;
  for (int i = 0; i < 10; i++) {  // the title on screen
    Game_handleMessages();
    Game_pass();
  }

  std::vector<double> withShot, without, encode, write;
  for (int i = 0; i < presses && !quitRequested; i++) {
    Clock::time_point t0 = Clock::now();
    Game_handleMessages();
    without.push_back(msSince(t0));
    pushF12();
    t0 = Clock::now();
    Game_handleMessages();
    withShot.push_back(msSince(t0));
    Shot_finish();
  }

  uint16_t* pixels = nullptr;
  int pitch = 0;
  Surface_lockPixels(primarySurface, &pixels, &pitch);
  std::vector<uint16_t> picture(800 * 600);
  for (int y = 0; y < 600; y++) std::copy(pixels + y * (pitch / 2), pixels + y * (pitch / 2) + 800, &picture[y * 800]);
  Surface_unlockPixels(primarySurface);
  size_t bytes = 0;
  for (int i = 0; i < presses; i++) {
    std::vector<uint8_t> png;
    Clock::time_point t0 = Clock::now();
    Shot_encode(picture.data(), 800, 600, 1600, &png);
    encode.push_back(msSince(t0));
    std::string written;
    t0 = Clock::now();
    Shot_writeNew(folder.c_str(), "bench", png.data(), png.size(), &written);
    write.push_back(msSince(t0));
    bytes = png.size();
  }

  gameState = Restart;
  Game_pass();
  const int frames = presses * 10;
  const std::map<uint32_t, int> calm = play(frames, 0);
  const std::map<uint32_t, int> busy = play(frames, 10);
  Shot_finish();
  const bool stopped = quitRequested;
  Game_close();
  std::filesystem::remove_all(folder);
  if (stopped) return 1;

  std::printf("In the frame (the event pump, main thread):\n");
  std::printf("  %-44s %7.3f ms\n", "the first F12 press of the run", withShot[0]);
  report("a pump with an F12 press, the later ones", std::vector<double>(withShot.begin() + 1, withShot.end()));
  report("a pump without", without);
  std::printf("On the writing thread, for the title picture (PNG of %zu bytes):\n", bytes);
  report("PNG encoding", encode);
  report("writing the new file, synced", write);
  std::printf("Paced playing frames (50 ms) on the real clock, length on the tick count:\n");
  for (const auto* l : {&calm, &busy}) {
    std::printf("  %-24s", l == &calm ? "without screenshots:" : "F12 every 10th frame:");
    for (const auto& n : *l) std::printf("  %u ms: %d", n.first, n.second);
    std::printf("\n");
  }
  return 0;
}
