// mixdown.h -- a recorded game played through the real mixer offline, and its levels
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "replay.h"

namespace replay {

// Which sounds reach the mixer: all of them, the music alone, the shots and explosions
// alone, or every effect without the music.
enum class Part { All, Music, ShotsAndExplosions, Effects };

struct Mixdown {
  int rate = 0;
  std::vector<int16_t> pcm;               // stereo frames at the device's rate
  std::vector<double> shots, explosions;  // when each started, in seconds
  float peakBeforeLimiter = 0;            // full scale 1.0
  float lowestGain = 1;
  uint64_t framesLimited = 0;
};

// Starts the game headless, plays the passes with every sound call as it happens and
// mixes each pass's time at the device's rate, then shuts the game down.
bool mixGame(const std::vector<PassInput>& passes, Part part, Mixdown* out);

struct Levels {
  double seconds = 0;
  double peakDb = -120;
  uint64_t clipped = 0;             // samples at full scale
  std::vector<double> rmsPerSecond;  // dBFS
  double rmsDb = -120;               // whole game
  // Shots and explosions over the music: for each shot or explosion, the RMS of the
  // shots and explosions over its first 300 ms against the music's over the same span.
  std::vector<double> effectsOverMusic;
};

Levels measure(const Mixdown& all, const Mixdown& music, const Mixdown& shots);
std::string report(const Levels& l, const Mixdown& all);
// A picture of the level over time (50 ms windows): the whole mix's peak and RMS, the
// music's and the shots' and explosions' RMS. Saved as a BMP of 800 x 420.
bool plotLevels(const Mixdown& all, const Mixdown& music, const Mixdown& shots, const std::string& bmp);
// A 16-bit stereo WAVE file of the mix.
bool writeWave(const Mixdown& m, const std::string& path);

}  // namespace replay
