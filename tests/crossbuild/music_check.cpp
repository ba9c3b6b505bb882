// walzenritt_music_check OUT: writes the music as the browser's page makes it (the
// generator's synthesis, built for WebAssembly); crosscheck.sh compares it byte for byte
// with the WAV_MUSIC the Linux build's generator wrote.
#include <cstdio>
#include <vector>

#include "sounds.h"
#include "wave.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: walzenritt_music_check OUT\n");
    return 2;
  }
  const std::vector<uint8_t> wave = encodeWave(makeMusic(), WaveLayout::Plain);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(wave.data(), 1, wave.size(), f) != wave.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "walzenritt_music_check: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
