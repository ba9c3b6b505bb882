// snd.cpp -- one SDL output device; every sound has one voice, mixed by our callback
#include "platform/snd.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/sys.h"

struct Voice {
  int16_t* frames;  // stereo S16 at the sound's own rate, converted once
  uint32_t count;   // frames
  uint32_t rate;    // the sound's own rate
  uint32_t pos;     // next frame to play: below count, or count once a one-shot has ended
  uint32_t frac;    // how far past `pos` the play position is, in 1/65536 of a frame
  uint32_t step;    // frames per device frame, 16.16 fixed point
  bool playing;
  bool looping;
  float gainL, gainR;
  int32_t volume, pan;
  Voice* next;
};

static SDL_AudioDeviceID device = 0;
static bool audioUp = false;   // SDL's audio subsystem is initialised
static bool lost = false;      // the device went away; we open the default one again
static uint32_t lastRetry = 0;
static bool manualMix = false;
static bool paused = false;    // the game is paused: the device plays nothing
static int deviceRate = 44100;
static Voice* voices = nullptr;  // all voices, for the mixer

static void lock() {
  if (device) SDL_LockAudioDevice(device);
}
static void unlock() {
  if (device) SDL_UnlockAudioDevice(device);
}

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

static struct {
  int look;  // frames of look-ahead
  int at;    // ring index
  float inL[kMaxLook], inR[kMaxLook];
  float need[kMaxLook];  // gain each frame in the window needs
  float env[kMaxLook];   // the held and released gain, averaged over the window
  double envSum;
  float held;
  float release;
  SndStats stats;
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
  lim.stats = SndStats{0.f, 1.f, 0};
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

int Snd_latencyFrames() { return lim.look - 1; }
int Snd_rate() { return deviceRate; }

SndStats Snd_stats(bool reset) {
  lock();
  const SndStats s = lim.stats;
  if (reset) lim.stats = SndStats{0.f, 1.f, 0};
  unlock();
  return s;
}

// ---------------------------------------------------------------- the voices' sum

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
void Snd_mix(int16_t* out, int frames) {
  static float acc[2 * 4096];
  if (lim.look == 0) limiterReset();
  int done = 0;
  while (done < frames) {
    const int n = frames - done < 4096 ? frames - done : 4096;
    std::memset(acc, 0, sizeof(float) * 2 * (size_t)n);
    for (Voice* v = voices; v; v = v->next) {
      for (int i = 0; v->playing && i < n; i++) {
        const uint32_t next = v->pos + 1 < v->count ? v->pos + 1 : v->looping ? 0 : v->pos;
        const int16_t* a = v->frames + 2 * (size_t)v->pos;
        const int16_t* b = v->frames + 2 * (size_t)next;
        const float t = v->frac / 65536.f;
        acc[2 * i] += (a[0] + (b[0] - a[0]) * t) * v->gainL;
        acc[2 * i + 1] += (a[1] + (b[1] - a[1]) * t) * v->gainR;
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

static void SDLCALL callback(void*, Uint8* stream, int len) {
  if (manualMix) {
    std::memset(stream, 0, (size_t)len);
    return;
  }
  Snd_mix((int16_t*)stream, len / 4);
}

static uint32_t stepFor(uint32_t rate) {
  return (uint32_t)(((uint64_t)rate << 16) / (uint32_t)deviceRate);
}

// Opens the default device; the voices follow its rate.
static bool openDevice() {
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = callback;
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!id) return false;
  deviceRate = have.freq;
  limiterReset();
  for (Voice* v = voices; v; v = v->next) v->step = stepFor(v->rate);
  device = id;
  lost = false;
  return true;
}

bool Snd_open() {
  if (device) return true;
  if (!audioUp) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioUp = true;
  }
  if (!openDevice()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioUp = false;
    return false;
  }
  SDL_PauseAudioDevice(device, paused ? 1 : 0);
  return true;
}

void Snd_close() {
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
  lost = false;
  paused = false;
  if (audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioUp = false;
}

bool Snd_isOpen() { return device != 0; }
uint32_t Snd_deviceId() { return device; }

static void reopen() {
  lastRetry = Sys_ticks();
  if (!openDevice()) return;
  // Music and loops go on where they were; a one-shot started or cut while there was
  // no sound would only come late.
  lock();
  for (Voice* v = voices; v; v = v->next)
    if (v->playing && !v->looping) endOneShot(v);
  unlock();
  SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

void Snd_pause(bool on) {
  paused = on;
  if (device) SDL_PauseAudioDevice(device, on ? 1 : 0);
}

void Snd_deviceEvent(bool removed, uint32_t which, bool capture) {
  if (capture || !audioUp) return;
  if (removed) {
    if (!device || which != device) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    lost = true;
    lastRetry = Sys_ticks();
    Sys_debug("The sound device went away; the game goes on without sound.\n");
  } else if (lost) {
    reopen();
  }
}

void Snd_retry() {
  if (lost && (uint32_t)(Sys_ticks() - lastRetry) >= 2000) reopen();
}

void Snd_setManualMix(bool on) {
  lock();
  manualMix = on;
  unlock();
}

void Snd_setFormatForTests(int rate) {
  lock();
  deviceRate = rate;
  limiterReset();
  for (Voice* v = voices; v; v = v->next) v->step = stepFor(v->rate);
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
  if (!samples || channels == 0 || channels > 8 || rate == 0 || rate > 384000) return nullptr;
  SDL_AudioFormat format;
  if (bits == 8) format = AUDIO_U8;
  else if (bits == 16) format = AUDIO_S16LSB;
  else return nullptr;
  const uint32_t frameBytes = channels * (bits / 8u);
  const uint32_t usable = bytes - bytes % frameBytes;
  if (usable == 0 || usable > 0x10000000u) return nullptr;

  // The samples become the device's sample format and channels once, here; the rate is
  // left alone and stepped through by the mixer, which keeps start-up quick and the
  // converted sounds small (the music alone would be 27 MB at the device's rate).
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format, (Uint8)channels, (int)rate, AUDIO_S16SYS, 2, (int)rate) < 0)
    return nullptr;
  cvt.len = (int)usable;
  cvt.buf = (Uint8*)std::malloc((size_t)usable * (size_t)(cvt.len_mult > 0 ? cvt.len_mult : 1));
  if (!cvt.buf) return nullptr;
  std::memcpy(cvt.buf, samples, usable);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    std::free(cvt.buf);
    return nullptr;
  }
  const int outBytes = cvt.needed ? cvt.len_cvt : cvt.len;
  if (outBytes < 4) {
    std::free(cvt.buf);
    return nullptr;
  }
  Voice* v = new Voice{};
  v->frames = (int16_t*)cvt.buf;
  v->count = (uint32_t)outBytes / 4;
  v->rate = rate;
  updateGains(v);
  lock();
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
  delete v;
}

void Voice_setVolume(Voice* v, int32_t hundredthsDb) {
  if (!v) return;
  lock();
  v->volume = hundredthsDb;
  updateGains(v);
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
