// snd.cpp -- one SDL output device, lost and found again; the mixing is done above it
#include "platform/snd.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/sys.h"

static SDL_AudioDeviceID device = 0;
static bool audioUp = false;   // SDL's audio subsystem is initialised
static bool lost = false;      // the device went away; we open the default one again
static uint32_t lastRetry = 0;
static bool manualMix = false;
static bool paused = false;    // the game is paused: the device plays nothing
static int deviceRate = 44100;
static uint32_t generation = 0;
static SndFill fill = nullptr;

void Snd_lock() {
  if (device) SDL_LockAudioDevice(device);
}
void Snd_unlock() {
  if (device) SDL_UnlockAudioDevice(device);
}

int Snd_rate() { return deviceRate; }
uint32_t Snd_generation() { return generation; }

static void SDLCALL callback(void*, Uint8* stream, int len) {
  if (manualMix || !fill) {
    std::memset(stream, 0, (size_t)len);
    return;
  }
  fill((int16_t*)stream, len / 4);
}

// Opens the default device.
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
  ++generation;
  device = id;
  lost = false;
  SDL_PauseAudioDevice(device, paused ? 1 : 0);
  return true;
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// ALSA's library tells each failed open on standard error (eight lines a try where there is
// no sound card): the game's own message says it once, so the tries after it are quiet. The
// library is the one SDL uses (loaded once per process), its error handler set around a try.
typedef void (*AlsaErrorHandler)(const char* file, int line, const char* function, int err,
                                 const char* fmt, ...);
static void alsaQuiet(const char*, int, const char*, int, const char*, ...) {}
static void* alsa = nullptr;
static bool alsaTried = false;  // a system without the library is not asked again
static int (*alsaSetHandler)(AlsaErrorHandler) = nullptr;

static void quietAlsa(bool on) {
  if (on && !alsaTried) {
    alsaTried = true;
    alsa = SDL_LoadObject("libasound.so.2");
    alsaSetHandler = alsa ? (int (*)(AlsaErrorHandler))SDL_LoadFunction(alsa, "snd_lib_error_set_handler")
                          : nullptr;
    SDL_ClearError();
  }
  if (alsaSetHandler) alsaSetHandler(on ? alsaQuiet : nullptr);
}

static void unloadAlsa() {
  if (alsa) SDL_UnloadObject(alsa);
  alsa = nullptr;
  alsaTried = false;
  alsaSetHandler = nullptr;
}
#else
static void quietAlsa(bool) {}
static void unloadAlsa() {}
#endif

// Brings up SDL's audio and opens the default device; without either, nothing is left up.
static bool bringUp() {
  if (!audioUp) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioUp = true;
  }
  if (openDevice()) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioUp = false;
  return false;
}

bool Snd_open(SndFill fillWith) {
  fill = fillWith;
  if (device) return true;
  if (bringUp()) return true;
  // No device now: the game plays without sound and looks for one now and then.
  lost = true;
  lastRetry = Sys_ticks();
  return false;
}

void Snd_close() {
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
  lost = false;
  paused = false;
  if (audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioUp = false;
  unloadAlsa();
}

bool Snd_isOpen() { return device != 0; }
uint32_t Snd_deviceId() { return device; }


// Another try at a device; the sound library's own complaints were told at the first.
static void reopen() {
  lastRetry = Sys_ticks();
  quietAlsa(true);
  bringUp();
  quietAlsa(false);
}

void Snd_pause(bool on) {
  paused = on;
  if (device) SDL_PauseAudioDevice(device, on ? 1 : 0);
}

void Snd_deviceEvent(bool removed, uint32_t which, bool capture) {
  if (capture || (!audioUp && !lost)) return;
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
  Snd_lock();
  manualMix = on;
  Snd_unlock();
}

int16_t* Snd_convert(uint16_t channels, uint32_t rate, uint16_t bits, const uint8_t* samples,
                     uint32_t bytes, uint32_t* frames, uint16_t* outChannels) {
  *frames = 0;
  *outChannels = channels == 1 ? 1 : 2;
  if (!samples || channels == 0 || channels > 8 || rate == 0 || rate > 384000) return nullptr;
  SDL_AudioFormat format;
  if (bits == 8) format = AUDIO_U8;
  else if (bits == 16) format = AUDIO_S16LSB;
  else return nullptr;
  const uint32_t frameBytes = channels * (bits / 8u);
  const uint32_t usable = bytes - bytes % frameBytes;
  if (usable == 0 || usable > 0x10000000u) return nullptr;

  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format, (Uint8)channels, (int)rate, AUDIO_S16SYS, (Uint8)*outChannels,
                        (int)rate) < 0)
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
  const int frameOut = 2 * *outChannels;
  if (outBytes < frameOut) {
    std::free(cvt.buf);
    return nullptr;
  }
  // The conversion works in a buffer several times the result's size (through 32-bit
  // floats): give the rest back.
  void* fitted = std::realloc(cvt.buf, (size_t)outBytes);
  *frames = (uint32_t)outBytes / (uint32_t)frameOut;
  return (int16_t*)(fitted ? fitted : cvt.buf);
}
