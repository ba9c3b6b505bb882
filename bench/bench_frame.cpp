// bench_frame.cpp -- what a frame costs, against the floor of a fill and a present
//
// The clock follows real time but the pacing wait passes at once, so each pass
// measures the work alone. The video and audio drivers are SDL's dummy ones unless
// the environment names others (a real display shows what a present costs there).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "app/game.h"
#include "besttimes/toptimelist.h"
#include "game/world.h"
#include "gfx/display.h"
#include "input/input.h"
#include "platform/snd.h"
#include "sound/mixer.h"
#include "platform/sys.h"
#include "platform/vid_internal.h"
#include "sound/sound.h"
#include "game/vehicle.h"
#include "game/world_draw.h"
#include "bench/worst_frame.h"

static uint32_t skipped = 0;  // milliseconds of pacing that were not waited
static uint32_t benchClock() { return (uint32_t)SDL_GetTicks() + skipped; }
static void benchSleep(uint32_t ms) { skipped += ms; }
static void benchMessage(const char*) {}

static bool startGame() {
  Sys_setClock(benchClock);
  Sys_setSleep(benchSleep);
  Sys_setMessageHook(benchMessage);
  Game_pinScaling(true);  // the scaling measured stays, however slow the present
  return Game_open(nullptr) == 1;
}

static void stopGame() { Game_close(); }

// Fill the back buffer and present it. The floor presents plainly: nearest pixel straight
// to the fitted size. The sharp present scales with nearest pixel to the largest whole
// multiple, then linearly. Arguments: the window's size (0 x 0: full screen on the desktop).
static void presentLoop(benchmark::State& state, bool sharp) {
  if (!startGame()) return state.SkipWithError("start-up failed");
  const int w = (int)state.range(0), h = (int)state.range(1);
  if (w > 0) {
    Vid_toggleFullscreen();
    SDL_SetWindowSize(Vid_window(), w, h);
    SDL_PumpEvents();
  }
  Vid_setSharpScaling(sharp);
  for (auto _ : state) {
    Puffer_leeren(backBuffer, 0xFF);
    Display_flip();
  }
  Vid_setSharpScaling(true);
  stopGame();
}
static void BM_Floor(benchmark::State& state) { presentLoop(state, false); }
static void BM_SharpFrame(benchmark::State& state) { presentLoop(state, true); }
static void presentSizes(benchmark::internal::Benchmark* b) {
  b->Args({0, 0})->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
BENCHMARK(BM_Floor)->Apply(presentSizes);
BENCHMARK(BM_SharpFrame)->Apply(presentSizes);

// The busiest playing frame (bench/worst_frame.h).
static void BM_WorstPlayingFrame(benchmark::State& state) {
  if (!startGame()) return state.SkipWithError("start-up failed");
  const WorstFrame scene = WorstFrame_begin();
  for (auto _ : state) WorstFrame_pass(scene);
  stopGame();
}
BENCHMARK(BM_WorstPlayingFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_BestTimesFrame(benchmark::State& state) {
  if (!startGame()) return state.SkipWithError("start-up failed");
  gameState = BestTimes;
  entryRow = 0;
  entryCursor = 3;
  std::memcpy(topTimeList.names[0], "ABC", 4);
  for (auto _ : state) {
    gameState = BestTimes;
    Game_pass();
  }
  stopGame();
}
BENCHMARK(BM_BestTimesFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From SDL ready to the title picture on screen: window, pictures, sounds, frame sets, masks.
static void BM_Startup(benchmark::State& state) {
  Sys_setClock(benchClock);
  Sys_setSleep(benchSleep);
  Sys_setMessageHook(benchMessage);
  for (auto _ : state) {
    if (Game_open(nullptr) != 1) state.SkipWithError("start-up failed");
    state.PauseTiming();
    stopGame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The parts of start-up, to see where its time goes.
static void BM_StartupPart(benchmark::State& state) {
  Sys_setMessageHook(benchMessage);
  SDL_Init(SDL_INIT_EVENTS);
  const int part = (int)state.range(0);
  if (part >= 1) xxxDDraw_init(16);
  for (auto _ : state) {
    switch (part) {
      case 0: {
        state.PauseTiming();
        Display_release();
        state.ResumeTiming();
        xxxDDraw_init(16);
        break;
      }
      case 1: {
        SoundBuffer music = Sound_load(nullptr, "WAV_MUSIC");
        state.PauseTiming();
        DSound_freigeben();
        Voice_free(music);
        state.ResumeTiming();
        break;
      }
      case 2:
        benchmark::DoNotOptimize(Frames_build());
        break;
    }
  }
  Display_release();
  SDL_Quit();
}
BENCHMARK(BM_StartupPart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The mixer's work for one device buffer (1024 frames, 23 ms at 44.1 kHz) with all
// seven sounds playing at once, the limiter turning the sum down.
static void BM_MixAllSounds(benchmark::State& state) {
  Sys_setMessageHook(benchMessage);
  Mixer_setRate(44100);
  const char* names[] = {"WAV_MUSIC", "WAV_RAUPE", "WAV_ABSCHUSS", "WAV_TURM", "WAV_EXPLOSION", "WAV_KNISTERN", "WAV_HANF"};
  SoundBuffer sounds[7];
  for (int i = 0; i < 7; i++) {
    sounds[i] = Sound_load(nullptr, names[i]);
    Voice_play(sounds[i], true);
  }
  static int16_t out[2 * 1024];
  for (auto _ : state) {
    Mixer_mix(out, 1024);
    benchmark::DoNotOptimize(out);
  }
  for (SoundBuffer s : sounds) Voice_free(s);
}
BENCHMARK(BM_MixAllSounds)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
