// mixdown.cpp -- a recorded game played through the real mixer offline, and its levels
#include "mixdown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/game.h"
#include "game/sfx.h"
#include "gfx/display.h"
#include "gfx/pixel.h"
#include "gfx/text.h"
#include "platform/snd.h"
#include "sound/mixer.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "sound/sound.h"

namespace replay {

// Which part of the mix reaches the sound layer; set by mixGame before the hook is installed and
// read by forwardOne on every effect call.
static Part part;
// The Mixdown that collects shot and explosion times; only meaningful while mixGame runs.
static Mixdown* current;
// Seconds of sound mixed before the current pass; set before each step, so an effect is timed at
// the first frame mixed after the pass that started it.
static double nowSeconds;

// Every effect call of the game passes here: noted, and passed on to the sound layer
// when this part of the mix wants it.
static void forwardOne(SoundBuffer sound, int loop, int32_t pan, int32_t volume, int on) {
  // Only one-off shots and explosions are noted, not loops; they are noted whatever part is being
  // mixed, so every mixdown of the same game carries the same times.
  if (!loop && sound == soundShot) current->shots.push_back(nowSeconds);
  if (!loop && sound == soundExplosion) current->explosions.push_back(nowSeconds);
  // All and Effects pass every effect; ShotsAndExplosions passes only those two sounds; any other
  // part passes none.
  const bool wanted = part == Part::All || part == Part::Effects ||
                      (part == Part::ShotsAndExplosions && (sound == soundShot || sound == soundExplosion));
  if (!wanted) return;
  if (loop) Sound_loop(sound, pan, volume, on);
  else Sound_play(sound, pan, volume);
}

// Each recorded call's sound is turned into its buffer by Game_soundOf and forwarded in the order
// the game made the calls.
static void forward(const SfxCalls& calls) {
  for (int i = 0; i < calls.count; i++) {
    const SfxCall& c = calls.calls[i];
    forwardOne(Game_soundOf(c.sound), c.loop, c.pan, c.volume, c.on);
  }
}

// Plays the passes from start to stop, mixing after each pass as many frames as the game clock has
// moved. It returns true only when quitRequested is set after the last pass; a quit with passes
// left, or no quit at all, gives false.
bool mixGame(const std::vector<PassInput>& passes, Part which, Mixdown* out) {
  *out = Mixdown{};
  if (!start()) return false;
  part = which;
  current = out;
  // Manual mixing is on only until the loop ends; in between, out->pcm is filled by the Mixer_mix
  // calls below.
  Snd_setManualMix(true);
  // Stats are taken here and again after the loop, so the figures read at the end are this game's.
  Mixer_stats(true);
  Game_setSoundHook(forward);
  // The music is started by the main loop itself; without its handle it stays silent.
  SoundBuffer music = soundMusic;
  // The music handle is cleared only for these parts and put back after the loop.
  if (which == Part::ShotsAndExplosions || which == Part::Effects) soundMusic = nullptr;
  out->rate = Mixer_rate();
  // The elapsed time is taken as a uint32_t difference, which stays right even if the tick count
  // wraps during the game.
  const uint32_t t0 = Sys_ticks();
  uint64_t mixed = 0;
  bool ended = true;
  for (const PassInput& in : passes) {
    if (quitRequested) {
      ended = false;
      break;
    }
    nowSeconds = (double)mixed / out->rate;
    step(in);
    // The pass's time, at the device's rate.
    const uint64_t until = (uint64_t)(uint32_t)(Sys_ticks() - t0) * (uint64_t)out->rate / 1000;
    // Example: at 48000 Hz, 50 ms after t0, until is 2400 frames, so pcm grows to 4800 interleaved
    // samples and only frames from mixed up to 2400 are mixed; a pass that moved no time mixes
    // nothing.
    if (until > mixed) {
      out->pcm.resize(2 * until);
      Mixer_mix(out->pcm.data() + 2 * mixed, (int)(until - mixed));
      mixed = until;
    }
  }
  ended = ended && quitRequested;
  const MixerStats stats = Mixer_stats(true);
  out->peakBeforeLimiter = stats.peakIn;
  out->lowestGain = stats.minGain;
  out->framesLimited = stats.framesLimited;
  soundMusic = music;
  Game_setSoundHook(nullptr);
  Snd_setManualMix(false);
  stop();
  return ended;
}

// Powers of 1e-12 or less read as -120 dB so the logarithm never sees zero; a power of 0.01 gives
// -20 dB.
static double db(double power) { return power > 1e-12 ? 10 * std::log10(power) : -120; }

// Mean power (full scale 1.0) of both channels over frames [from, to).
static double power(const Mixdown& m, size_t from, size_t to) {
  // Frames are stereo pairs; to is clamped to the end, and an empty range gives 0.
  const size_t n = m.pcm.size() / 2;
  to = std::min(to, n);
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = 2 * from; i < 2 * to; i++) sum += (double)m.pcm[i] * m.pcm[i];
  // The sum is divided by the sample count (two per frame) and by full scale squared, so a
  // full-scale signal comes out near 1.0, or 0 dB.
  return sum / (2.0 * (to - from)) / (32768.0 * 32768.0);
}

// The effects-over-music figure compares the shots mixdown with the music mixdown over the first
// 300 ms after each noted start.
Levels measure(const Mixdown& all, const Mixdown& music, const Mixdown& shots) {
  Levels l;
  const size_t frames = all.pcm.size() / 2;
  l.seconds = (double)frames / all.rate;
  int peak = 0;
  for (int16_t s : all.pcm) {
    peak = std::max(peak, std::abs((int)s));
    // A sample at or beyond ±32767 counts as clipped.
    if (s >= 32767 || s <= -32767) l.clipped++;
  }
  // Example: a peak of 16384 gives 20·log10(0.5), about -6.02 dBFS.
  l.peakDb = peak ? 20 * std::log10(peak / 32768.0) : -120;
  // One entry per started second: 2.5 s gives three, the last averaged over its half second only,
  // because power clamps the range.
  for (size_t s = 0; s * all.rate < frames; s++) l.rmsPerSecond.push_back(db(power(all, s * all.rate, (s + 1) * all.rate)));
  l.rmsDb = db(power(all, 0, frames));
  std::vector<double> starts = shots.shots;
  starts.insert(starts.end(), shots.explosions.begin(), shots.explosions.end());
  std::sort(starts.begin(), starts.end());
  for (double t : starts) {
    const size_t from = (size_t)(t * all.rate), to = from + (size_t)(0.3 * all.rate);
    // Windows that run past the end of either mixdown are skipped.
    if (to * 2 > shots.pcm.size() || to * 2 > music.pcm.size()) continue;
    const double m = power(music, from, to);
    if (m <= 0) continue;  // before the music starts
    l.effectsOverMusic.push_back(db(power(shots, from, to)) - db(m));
  }
  return l;
}

static std::string fixed(double v, int digits = 1) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

std::string report(const Levels& l, const Mixdown& all) {
  std::ostringstream s;
  s << "game length        " << fixed(l.seconds, 2) << " s at " << all.rate << " Hz, " << all.shots.size()
    << " shots, " << all.explosions.size() << " explosions\n";
  s << "peak               " << fixed(l.peakDb, 2) << " dBFS\n";
  s << "clipped samples    " << l.clipped << "\n";
  s << "RMS, whole game    " << fixed(l.rmsDb) << " dBFS\n";
  s << "RMS per second    ";
  for (double r : l.rmsPerSecond) s << " " << fixed(r);
  s << "\n";
  // Gain and peak are floored at 1e-6 before the logarithm; the percentage divides by at least one
  // frame.
  s << "limiter            the sum reached " << fixed(20 * std::log10(std::max(all.peakBeforeLimiter, 1e-6f)), 2)
    << " dBFS before it; turned down (by more than 0.1 dB) " << all.framesLimited << " frames ("
    << fixed(100.0 * all.framesLimited / std::max<size_t>(1, all.pcm.size() / 2)) << "% of the time), by at most "
    << fixed(-20 * std::log10(std::max(all.lowestGain, 1e-6f)), 2) << " dB\n";
  std::vector<double> e = l.effectsOverMusic;
  std::sort(e.begin(), e.end());
  if (!e.empty())
    s << "shots and explosions over the music (first 300 ms of each, " << e.size() << "): median "
      << fixed(e[e.size() / 2]) << " dB, from " << fixed(e.front()) << " to " << fixed(e.back()) << " dB\n";
  return s.str();
}

// ---------------------------------------------------------------- the picture

static uint16_t rgb(int r, int g, int b) { return (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

// Draws an 800 × 420 bitmap; start() comes first so the surface can be made, and stop() runs
// whether or not it was.
bool plotLevels(const Mixdown& all, const Mixdown& music, const Mixdown& shots, const std::string& bmp) {
  if (!start()) return false;
  const int W = 800, H = 420, left = 60, top = 30, bottom = 380, right = 780;
  const double floorDb = -60;
  Surface* s = Surface_create(W, H);
  bool ok = s != nullptr;
  if (ok) {
    const uint16_t white = 0xFFFF, grid = rgb(220, 220, 220), black = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) Pixel_put(x, y, white, s);
    auto yOf = [&](double d) {
      // Levels are clamped to 0..-60 dB; -30 dB lands halfway, at y = 30 + 350·0.5 = 205.
      d = std::max(floorDb, std::min(0.0, d));
      return top + (int)std::lround((bottom - top) * d / floorDb);
    };
    const size_t frames = all.pcm.size() / 2;
    // At 48000 Hz a window is 2400 frames; the count rounds up so a last partial window is drawn.
    const size_t window = (size_t)all.rate / 20;  // 50 ms
    const size_t windows = (frames + window - 1) / window;
    // Window indices spread over the 720 pixels between left and right; at least one window is
    // assumed so an empty mix does not divide by zero.
    auto xOf = [&](double w) { return left + (int)std::lround((right - left) * w / std::max<size_t>(1, windows)); };
    char label[32];
    for (int d = 0; d >= (int)floorDb; d -= 10) {
      for (int x = left; x <= right; x++) Pixel_put(x, yOf(d), grid, s);
      std::snprintf(label, sizeof label, "%d", d);
      Text_pixel(left - 30, yOf(d) + 4, black, s, label);
    }
    // The <= puts a mark at the end when the game lasts a whole number of seconds.
    for (size_t sec = 0; sec * all.rate <= frames; sec++) {
      const int x = xOf((double)sec * all.rate / window);
      for (int y = top; y <= bottom; y++) Pixel_put(x, y, grid, s);
      std::snprintf(label, sizeof label, "%zu", sec);
      Text_pixel(x - 3, bottom + 14, black, s, label);
    }
    // A dotted line at -1 dBFS, every second pixel.
    const int ceilingY = yOf(-1);
    for (int x = left; x <= right; x += 2) Pixel_put(x, ceilingY, rgb(0, 0, 0), s);
    // Bars of the whole mix's peak, then the RMS lines on top.
    for (size_t w = 0; w < windows; w++) {
      int peak = 0;
      // Window bounds are in samples, two per frame, clamped to the end of pcm for the last
      // window.
      for (size_t i = 2 * w * window; i < std::min(2 * (w + 1) * window, all.pcm.size()); i++)
        peak = std::max(peak, std::abs((int)all.pcm[i]));
      const int y0 = yOf(peak ? 20 * std::log10(peak / 32768.0) : -120);
      for (int x = xOf(w); x < xOf(w + 1); x++)
        for (int y = y0; y <= bottom; y++) Pixel_put(x, y, rgb(200, 200, 200), s);
    }
    const struct {
      const Mixdown* m;
      uint16_t colour;
    } lines[] = {{&music, rgb(40, 90, 230)}, {&shots, rgb(230, 40, 40)}, {&all, rgb(0, 0, 0)}};
    // Music, then shots, then the whole mix, so the mix's line lies on top.
    for (const auto& line : lines) {
      int lastY = -1;
      for (size_t w = 0; w < windows; w++) {
        const double p = power(*line.m, w * window, (w + 1) * window);
        const int y = yOf(db(p));
        for (int x = xOf(w); x < xOf(w + 1); x++) {
          // Each column joins the previous window's level to this one's with a vertical run, drawn
          // two pixels thick by the yy + 1 put.
          const int a = lastY < 0 ? y : std::min(lastY, y), b = lastY < 0 ? y : std::max(lastY, y);
          for (int yy = a; yy <= b; yy++) {
            Pixel_put(x, yy, line.colour, s);
            Pixel_put(x, yy + 1, line.colour, s);
          }
          lastY = y;
        }
      }
    }
    Text_pixel(left, 18, black, s, "LEVEL OF THE RECORDED GAME, DBFS OVER SECONDS, 50 MS WINDOWS");
    Text_pixel(left, bottom + 32, black, s, "GREY: PEAK OF THE MIX   BLACK: RMS OF THE MIX   DOTS: -1 DBFS");
    Text_pixel(left + 470, bottom + 32, rgb(40, 90, 230), s, "BLUE: MUSIC RMS");
    Text_pixel(left + 590, bottom + 32, rgb(230, 40, 40), s, "RED: SHOTS, EXPLOSIONS");
    ok = Surface_saveBmp(s, bmp.c_str()) == 0;
    Surface_release(s);
  }
  stop();
  return ok;
}

// A 44-byte little-endian header for 16-bit stereo PCM: byte rate is rate·4 and each frame is 4
// bytes.
bool writeWave(const Mixdown& m, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.put((char)(v & 255)).put((char)(v >> 8 & 255)).put((char)(v >> 16 & 255)).put((char)(v >> 24)); };
  auto u16 = [&](uint16_t v) { f.put((char)(v & 255)).put((char)(v >> 8)); };
  // Two bytes per sample; the RIFF size is this plus the 36 header bytes after it.
  const uint32_t bytes = (uint32_t)(m.pcm.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32((uint32_t)m.rate);
  u32((uint32_t)m.rate * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  for (int16_t s : m.pcm) u16((uint16_t)s);
  // The stream's state after every write, so a failed open or write gives false.
  return (bool)f;
}

}  // namespace replay
