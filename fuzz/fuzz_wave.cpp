// fuzz_wave.cpp -- WAVE images from outside: the parser must never read past the image
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past it.
  std::vector<uint8_t> image(data, data + size);
  const uint8_t *format, *samples;
  uint32_t formatBytes, sampleBytes;
  if (Wave_parse(image.data(), image.size(), &format, &formatBytes, &samples, &sampleBytes)) {
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < formatBytes; i++) sink ^= format[i];
    for (uint32_t i = 0; i < sampleBytes; i++) sink ^= samples[i];
    (void)sink;
  }
  return 0;
}
