// mixer.cpp -- the voices, their sum and the output stage that keeps it from clipping
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/snd.h"

struct Voice {
  // The samples at the sound's own rate, mono or stereo: 8-bit sounds keep their bytes
  // (`bytes`, read through the table of their 16-bit values), others are converted to
  // S16 once (`frames`).
  uint8_t* bytes;
  int16_t* frames;
  uint32_t channels;  // 1 (both sides play the one sample) or 2
  uint32_t count;   // frames
  uint32_t rate;    // the sound's own rate
  uint32_t pos;     // next frame to play: below count, or count once a one-shot has ended
  uint32_t frac;    // how far past `pos` the play position is, in 1/65536 of a frame
  uint32_t step;    // frames per device frame, 16.16 fixed point
  bool playing;
  bool looping;
  float gainL, gainR;
  int32_t volume, pan;
  int group;  // MIXER_EFFECTS or MIXER_MUSIC
  Voice* next;
};

static Voice* voices = nullptr;  // all voices, for the mixer
static int forcedRate = 0;       // a rate of the caller's (tests and tools), else 0
static int deviceRate = 0;       // the rate the voices and the limiter are set up for
static uint32_t generation = 0;  // the device the voices have followed

static void followGeneration();
// Every change and look goes under the device's lock, after the voices have followed a
// device opened again.
static void lock() {
  Snd_lock();
  followGeneration();
}
static void unlock() { Snd_unlock(); }

// ---------------------------------------------------------------- the output stage
//
// The voices' sum is turned down by a fixed headroom, so that one sound at full level
// plays well below full scale, and then goes through a look-ahead limiter whose ceiling
// is 1 dB below full scale. The limiter sees each frame `look` frames before it is
// played: the gain a frame needs is held over the look-ahead window and averaged over
// it, so the gain glides down over about 2 ms before a peak (no click) and is already
// low enough when the peak plays; it then recovers over about 100 ms.

static const float kHeadroom = 0.70794578f;  // -3 dB
static const float kCeiling = 29200.f;       // just below -1 dBFS
static const int kMaxLook = 512;
static const float kFadeSeconds = 0.005f;  // the pause's fade out and in

static struct {
  int look;  // frames of look-ahead
  int at;    // ring index
  float inL[kMaxLook], inR[kMaxLook];
  float need[kMaxLook];  // gain each frame in the window needs
  float env[kMaxLook];   // the held and released gain, averaged over the window
  double envSum;
  float held;
  float release;
  MixerStats stats;
} lim;

static void limiterReset() {
  lim.look = deviceRate / 500;  // 2 ms
  if (lim.look < 2) lim.look = 2;
  if (lim.look > kMaxLook) lim.look = kMaxLook;
  lim.at = 0;
  for (int i = 0; i < kMaxLook; i++) {
    lim.inL[i] = lim.inR[i] = 0.f;
    lim.need[i] = lim.env[i] = 1.f;
  }
  lim.envSum = lim.look;
  lim.held = 1.f;
  lim.release = std::exp(-1.f / (0.1f * (float)deviceRate));
  lim.stats = MixerStats{0.f, 1.f, 0};
}

static void limit(const float* in, int16_t* out, int n) {
  const int look = lim.look;
  for (int i = 0; i < n; i++) {
    const float l = in[2 * i] * kHeadroom, r = in[2 * i + 1] * kHeadroom;
    const float peak = std::fmax(std::fabs(l), std::fabs(r));
    if (peak > lim.stats.peakIn * 32767.f) lim.stats.peakIn = peak / 32767.f;
    int at = lim.at;
    lim.inL[at] = l;
    lim.inR[at] = r;
    lim.need[at] = peak > kCeiling ? kCeiling / peak : 1.f;
    float hold = 1.f;
    for (int k = 0; k < look; k++) hold = std::fmin(hold, lim.need[k]);
    // Down at once to what the window needs, back up slowly.
    lim.held = hold < lim.held ? hold : hold + (lim.held - hold) * lim.release;
    lim.envSum += (double)lim.held - lim.env[at];
    lim.env[at] = lim.held;
    at = at + 1 == look ? 0 : at + 1;
    lim.at = at;
    if (at == 0) {  // keep the running sum exact
      lim.envSum = 0;
      for (int k = 0; k < look; k++) lim.envSum += lim.env[k];
    }
    // `at` now holds the oldest frame of the window: the one that plays now.
    const float gain = std::fmin(1.f, (float)(lim.envSum / look));
    if (gain < 0.98855f) lim.stats.framesLimited++;  // by more than 0.1 dB
    if (gain < lim.stats.minGain) lim.stats.minGain = gain;
    float ol = lim.inL[at] * gain, orr = lim.inR[at] * gain;
    // Never reached, but an integer sample must never wrap.
    ol = std::fmax(-32767.f, std::fmin(32767.f, ol));
    orr = std::fmax(-32767.f, std::fmin(32767.f, orr));
    out[2 * i] = (int16_t)std::lrintf(ol);
    out[2 * i + 1] = (int16_t)std::lrintf(orr);
  }
}

int Mixer_latencyFrames() { return lim.look - 1; }

MixerStats Mixer_stats(bool reset) {
  lock();
  const MixerStats s = lim.stats;
  if (reset) lim.stats = MixerStats{0.f, 1.f, 0};
  unlock();
  return s;
}

// ---------------------------------------------------------------- the voices' sum

static uint32_t stepFor(uint32_t rate) {
  return (uint32_t)(((uint64_t)rate << 16) / (uint32_t)deviceRate);
}

// The voices and the limiter follow the rate of the device (or the caller's).
static void followRate() {
  const int rate = forcedRate ? forcedRate : Snd_rate();
  if (rate == deviceRate && lim.look) return;
  deviceRate = rate;
  limiterReset();
  for (Voice* v = voices; v; v = v->next) v->step = stepFor(v->rate);
}

// A one-shot that has played to its end (or was cut) stays at its end; the next start
// begins afresh.
static void endOneShot(Voice* v) {
  v->playing = false;
  v->pos = v->count;
  v->frac = 0;
}

// Each voice steps through its frames at its own rate, interpolating between neighbours;
// a looping voice takes its first frame as the neighbour of its last, so the seam is smooth.
// A looping voice's position wraps modulo its length, however far one step goes.
// The groups' gains now and where they glide to.
static float groupGain[MIXER_GROUPS] = {1.f, 1.f}, groupTarget[MIXER_GROUPS] = {1.f, 1.f};

// What SDL's conversion makes of each 8-bit sample value (filled by the first 8-bit voice).
static int16_t u8Value[256];
static bool u8ValueReady = false;

static bool fillU8Values() {
  if (u8ValueReady) return true;
  uint8_t all[256];
  for (int i = 0; i < 256; i++) all[i] = (uint8_t)i;
  uint32_t count = 0;
  uint16_t channels = 0;
  int16_t* values = Snd_convert(1, 22050, 8, all, 256, &count, &channels);
  if (!values) return false;
  if (count == 256 && channels == 1) {
    std::memcpy(u8Value, values, sizeof u8Value);
    u8ValueReady = true;
  }
  std::free(values);
  return u8ValueReady;
}

static void mixVoices(int16_t* out, int frames) {
  static float acc[2 * 4096];
  static float gains[MIXER_GROUPS][4096];
  const float glide = 1.f / (kFadeSeconds * (float)deviceRate);
  int done = 0;
  while (done < frames) {
    const int n = frames - done < 4096 ? frames - done : 4096;
    std::memset(acc, 0, sizeof(float) * 2 * (size_t)n);
    for (int g = 0; g < MIXER_GROUPS; g++) {
      float now = groupGain[g];
      const float target = groupTarget[g];
      for (int i = 0; i < n; i++) {
        if (now != target) now = now < target ? std::fmin(target, now + glide) : std::fmax(target, now - glide);
        gains[g][i] = now;
      }
      groupGain[g] = now;
    }
    for (Voice* v = voices; v; v = v->next) {
      const float* gain = gains[v->group];
      for (int i = 0; v->playing && i < n; i++) {
        const uint32_t next = v->pos + 1 < v->count ? v->pos + 1 : v->looping ? 0 : v->pos;
        const size_t at = v->channels * (size_t)v->pos, then = v->channels * (size_t)next;
        const int right = v->channels - 1;
        int aL, aR, bL, bR;
        if (v->bytes) {
          aL = u8Value[v->bytes[at]], aR = u8Value[v->bytes[at + right]];
          bL = u8Value[v->bytes[then]], bR = u8Value[v->bytes[then + right]];
        } else {
          aL = v->frames[at], aR = v->frames[at + right];
          bL = v->frames[then], bR = v->frames[then + right];
        }
        const float t = v->frac / 65536.f;
        acc[2 * i] += (aL + (bL - aL) * t) * v->gainL * gain[i];
        acc[2 * i + 1] += (aR + (bR - aR) * t) * v->gainR * gain[i];
        const uint32_t advance = v->frac + v->step;
        v->pos += advance >> 16;
        v->frac = advance & 0xFFFF;
        if (v->pos >= v->count) {
          if (v->looping) v->pos %= v->count;
          else endOneShot(v);
        }
      }
    }
    limit(acc, out + 2 * done, n);
    done += n;
  }
}

// The pause fades the mix out over a few milliseconds and then holds every voice (and
// the limiter) where it is; going on fades it in from there. No step at either end.
static bool pausing = false;  // the mix fades out, or is held
static float fade = 1.f;      // the output's gain now, 0..1

void Mixer_mix(int16_t* out, int frames) {
  followGeneration();
  followRate();
  const float step = 1.f / (kFadeSeconds * (float)deviceRate);
  // Held: nothing moves. Fading out: only the frames of the fade are mixed.
  int live = frames;
  if (pausing) live = fade <= 0.f ? 0 : std::min(frames, (int)std::ceil(fade / step));
  if (live > 0) mixVoices(out, live);
  for (int i = 0; i < live; i++) {
    if (!pausing && fade >= 1.f) break;  // playing at full level
    fade = pausing ? std::fmax(0.f, fade - step) : std::fmin(1.f, fade + step);
    out[2 * i] = (int16_t)std::lrintf(out[2 * i] * fade);
    out[2 * i + 1] = (int16_t)std::lrintf(out[2 * i + 1] * fade);
  }
  std::memset(out + 2 * live, 0, sizeof(int16_t) * 2 * (size_t)(frames - live));
}

void Mixer_pause(bool on) {
  lock();
  pausing = on;
  unlock();
}

static void updateGains(Voice* v) {
  float l = std::pow(10.f, v->volume / 2000.f), r = l;
  // Pan attenuates the opposite channel the same way volume does.
  if (v->pan > 0) l *= std::pow(10.f, -v->pan / 2000.f);
  if (v->pan < 0) r *= std::pow(10.f, v->pan / 2000.f);
  v->gainL = l;
  v->gainR = r;
}

Voice* Voice_create(uint16_t channels, uint32_t rate, uint16_t bits, const uint8_t* samples,
                    uint32_t bytes) {
  // The rate is left alone and stepped through by the mixer, which keeps start-up quick
  // and the sounds small (the music in stereo at the device's rate would be 27 MB).
  uint32_t count = 0;
  uint16_t outChannels = 2;
  uint8_t* kept = nullptr;
  int16_t* frames = nullptr;
  if (bits == 8 && (channels == 1 || channels == 2) && samples && rate > 0 && rate <= 384000 &&
      bytes >= channels && bytes <= 0x10000000u && fillU8Values()) {
    // 8-bit mono or stereo: the bytes themselves, half the memory of 16 bits (the music,
    // 151 s, is 2.4 MB so).
    count = bytes / channels;
    outChannels = channels;
    kept = (uint8_t*)std::malloc((size_t)count * channels);
    if (!kept) return nullptr;
    std::memcpy(kept, samples, (size_t)count * channels);
  } else {
    frames = Snd_convert(channels, rate, bits, samples, bytes, &count, &outChannels);
    if (!frames) return nullptr;
  }
  Voice* v = new Voice{};
  v->bytes = kept;
  v->frames = frames;
  v->channels = outChannels;
  v->count = count;
  v->rate = rate;
  updateGains(v);
  lock();
  followRate();
  v->step = stepFor(rate);
  v->next = voices;
  voices = v;
  unlock();
  return v;
}

void Voice_free(Voice* v) {
  if (!v) return;
  lock();
  for (Voice** p = &voices; *p; p = &(*p)->next) {
    if (*p == v) {
      *p = v->next;
      break;
    }
  }
  unlock();
  std::free(v->frames);
  std::free(v->bytes);
  delete v;
}

void Voice_setVolume(Voice* v, int32_t hundredthsDb) {
  if (!v) return;
  lock();
  v->volume = hundredthsDb;
  updateGains(v);
  unlock();
}

void Voice_setGroup(Voice* v, int group) {
  if (!v || group < 0 || group >= MIXER_GROUPS) return;
  lock();
  v->group = group;
  unlock();
}

void Mixer_setGroupGain(int group, float gain) {
  if (group < 0 || group >= MIXER_GROUPS) return;
  lock();
  groupTarget[group] = std::fmax(0.f, std::fmin(1.f, gain));
  // Without a device nothing plays: the gain is there at once when one comes.
  if (!deviceRate) groupGain[group] = groupTarget[group];
  unlock();
}

void Voice_setPan(Voice* v, int32_t pan) {
  if (!v) return;
  lock();
  v->pan = pan;
  updateGains(v);
  unlock();
}

void Voice_play(Voice* v, bool looping) {
  if (!v) return;
  lock();
  if (!v->playing && v->pos >= v->count) v->pos = v->frac = 0;
  v->playing = true;
  v->looping = looping;
  unlock();
}

void Voice_stop(Voice* v) {
  if (!v) return;
  lock();
  v->playing = false;
  unlock();
}

bool Voice_isPlaying(const Voice* v) {
  if (!v) return false;
  lock();
  const bool playing = v->playing;
  unlock();
  return playing;
}

bool Voice_isLooping(const Voice* v) {
  if (!v) return false;
  lock();
  const bool looping = v->playing && v->looping;
  unlock();
  return looping;
}

uint32_t Voice_position(const Voice* v) {
  if (!v) return 0;
  lock();
  const uint32_t pos = v->pos;
  unlock();
  return pos;
}

// A device opened again after a loss: the music and loops go on where they were; a
// one-shot started or cut while there was no sound would only come late.
static void followGeneration() {
  if (generation == Snd_generation()) return;
  generation = Snd_generation();
  for (Voice* v = voices; v; v = v->next)
    if (v->playing && !v->looping) endOneShot(v);
}

bool Mixer_open() {
  if (!Snd_open(Mixer_mix)) return false;
  generation = Snd_generation();
  return true;
}

void Mixer_close() {
  Snd_close();
  pausing = false;
  fade = 1.f;
}

void Mixer_followDevice() {
  Snd_retry();  // a lost device is looked for again now and then
  lock();
  unlock();
}

int Mixer_rate() { return forcedRate ? forcedRate : Snd_rate(); }

void Mixer_setRate(int rate) {
  lock();
  forcedRate = rate;
  followRate();
  unlock();
}
