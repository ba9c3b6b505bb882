// music_web.cpp -- a browser page makes the music itself: the generator's own synthesis
// (assets/gen/music.cpp) is a few kilobytes of code where its samples are 1.1 MB to
// download even with brotli. The same code on the same arithmetic gives the same bytes as
// the build's WAV_MUSIC (WebAssembly's floating point is IEEE's, as the desktop's).
#include "app/music_web.h"

#include <cstdint>
#include <vector>

#include "platform/res.h"
#include "sounds.h"
#include "wave.h"

bool MusicWeb_make() {
  if (Res_find("WAV_MUSIC")) return true;  // embedded after all
  static const std::vector<uint8_t> wave = encodeWave(makeMusic(), WaveLayout::Plain);
  return Res_add("WAV_MUSIC", wave.data(), wave.size());
}
