// snd.cpp -- one SDL output device; every sound has one voice, mixed by our callback
#include "platform/snd.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

struct Voice {
  int16_t* frames;  // stereo S16 at the sound's own rate, converted once
  uint32_t count;   // frames
  uint32_t pos;     // next frame to play
  uint32_t frac;    // how far past `pos` the play position is, in 1/65536 of a frame
  uint32_t step;    // frames per device frame, 16.16 fixed point
  bool playing;
  bool looping;
  float gainL, gainR;
  int32_t volume, pan;
  Voice* next;
};

static SDL_AudioDeviceID device = 0;
static int deviceRate = 44100;
static Voice* voices = nullptr;  // all voices, for the mixer

static void lock() {
  if (device) SDL_LockAudioDevice(device);
}
static void unlock() {
  if (device) SDL_UnlockAudioDevice(device);
}

// Each voice steps through its frames at its own rate, interpolating between neighbours;
// a looping voice takes its first frame as the neighbour of its last, so the seam is smooth.
void Snd_mix(int16_t* out, int frames) {
  static float acc[2 * 4096];
  int done = 0;
  while (done < frames) {
    const int n = frames - done < 4096 ? frames - done : 4096;
    std::memset(acc, 0, sizeof(float) * 2 * (size_t)n);
    for (Voice* v = voices; v; v = v->next) {
      for (int i = 0; v->playing && i < n; i++) {
        if (v->pos >= v->count) {
          if (v->looping && v->count > 0) {
            v->pos -= v->count;
          } else {
            v->playing = false;  // stays at its end; the next start begins afresh
            v->pos = v->count;
            v->frac = 0;
            break;
          }
        }
        const uint32_t next = v->pos + 1 < v->count ? v->pos + 1 : v->looping ? 0 : v->pos;
        const int16_t* a = v->frames + 2 * (size_t)v->pos;
        const int16_t* b = v->frames + 2 * (size_t)next;
        const float t = v->frac / 65536.f;
        acc[2 * i] += (a[0] + (b[0] - a[0]) * t) * v->gainL;
        acc[2 * i + 1] += (a[1] + (b[1] - a[1]) * t) * v->gainR;
        const uint32_t advance = v->frac + v->step;
        v->pos += advance >> 16;
        v->frac = advance & 0xFFFF;
      }
    }
    for (int k = 0; k < 2 * n; k++) {
      float x = acc[k];
      if (x > 32767.f) x = 32767.f;
      if (x < -32768.f) x = -32768.f;
      out[2 * done + k] = (int16_t)std::lrintf(x);
    }
    done += n;
  }
}

static void SDLCALL callback(void*, Uint8* stream, int len) {
  Snd_mix((int16_t*)stream, len / 4);
}

bool Snd_open() {
  if (device) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = callback;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  deviceRate = have.freq;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void Snd_close() {
  if (!device) return;
  SDL_CloseAudioDevice(device);
  device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Snd_isOpen() { return device != 0; }

void Snd_setFormatForTests(int rate) { deviceRate = rate; }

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
  Voice* v = new Voice{};
  v->frames = (int16_t*)cvt.buf;
  v->count = (uint32_t)outBytes / 4;
  v->step = (uint32_t)(((uint64_t)rate << 16) / (uint32_t)deviceRate);
  updateGains(v);
  lock();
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
