// fuzz_wave.cpp -- WAVE images from outside, through the whole sound path: the parser, the
// format checks, the voice with its conversion, and the mixer stepping through the voice
// looped and once, at a device rate the input picks. Nothing may read past the image or
// the converted samples.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/snd.h"
#include "sound/mixer.h"
#include "platform/sys.h"
#include "sound/sound.h"

static void quiet(const char*) {}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Sys_setDebugHook(quiet);  // a line per rejected image would drown the fuzzer
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const int kRates[] = {8000, 11025, 22050, 44100, 48000, 96000};
  const int deviceRate = kRates[data[0] % 6];
  const bool loopFirst = data[1] & 1;
  const int frames = 1 + (data[1] >> 1) * 37;  // up to 4700 frames a call
  const int32_t volume = -(int32_t)(data[2] % 11) * 1000, pan = ((int32_t)data[3] - 128) * 80;
  // A copy of exactly the image's bytes, so that AddressSanitizer sees any read past it.
  std::vector<uint8_t> image(data + 4, data + size);

  const uint8_t *format, *samples;
  uint32_t formatBytes, sampleBytes;
  if (Wave_parse(image.data(), image.size(), &format, &formatBytes, &samples, &sampleBytes)) {
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < formatBytes; i++) sink ^= format[i];
    for (uint32_t i = 0; i < sampleBytes; i++) sink ^= samples[i];
    (void)sink;
  }

  Mixer_setRate(deviceRate);
  SoundBuffer v = Sound_fromImage(image.data(), image.size());
  if (!v) return 0;
  static std::vector<int16_t> out(2 * 4800);
  // Through the game's own calls: looped (stopped by a call with on = 0) and once.
  for (int round = 0; round < 2; round++) {
    if (loopFirst == (round == 0)) {
      Sound_loop(v, pan, volume, 1);
      Mixer_mix(out.data(), frames);
      Sound_loop(v, pan, volume, 1);  // already looping: goes on
      Mixer_mix(out.data(), 3);
      Sound_loop(v, 0, 0, 0);
    } else {
      Sound_play(v, pan, volume);
      Mixer_mix(out.data(), frames);
      Sound_play(v, pan, volume);  // playing or ended: goes on or starts afresh
      Mixer_mix(out.data(), 3);
    }
  }
  Voice_free(v);
  return 0;
}
