// sound.cpp -- the sound device, the seven sounds and their play, loop and stop
#include "sound/sound.h"

#include <cstring>

#include "platform/res.h"
#include "platform/snd.h"
#include "platform/sys.h"
#include "sound/mixer.h"

SoundBuffer soundMusic = nullptr;
SoundBuffer soundTracks = nullptr;
SoundBuffer soundShot = nullptr;
SoundBuffer soundTurret = nullptr;
SoundBuffer soundExplosion = nullptr;
SoundBuffer soundCrackle = nullptr;
SoundBuffer soundHemp = nullptr;

static const struct {
  SoundBuffer* handle;
  const char* name;
} kSounds[] = {
    {&soundMusic, "WAV_MUSIC"},       {&soundTracks, "WAV_RAUPE"},   {&soundShot, "WAV_ABSCHUSS"},
    {&soundTurret, "WAV_TURM"},       {&soundExplosion, "WAV_EXPLOSION"},
    {&soundCrackle, "WAV_KNISTERN"},  {&soundHemp, "WAV_HANF"},
};

static uint32_t le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

int DSound_initialisieren(void*) {
  // A missing loudspeaker does not keep a player from the game: it plays silently until
  // a device appears, as after a device lost in play.
  if (!Mixer_open()) Sys_debug("No sound device: the game plays without sound until one appears.\n");
  for (const auto& s : kSounds) *s.handle = Sound_load(nullptr, s.name);
  Voice_setGroup(soundMusic, MIXER_MUSIC);
  return 1;
}

void DSound_freigeben() {
  for (const auto& s : kSounds) {
    if (*s.handle) Voice_free(*s.handle);
    *s.handle = nullptr;
  }
  Mixer_close();
}

// Walks the chunks of the RIFF chunk, never past the end of the image itself.
int Wave_parse(const uint8_t* image, size_t size, const uint8_t** format, uint32_t* formatBytes,
               const uint8_t** samples, uint32_t* sampleBytes) {
  *format = nullptr;
  *samples = nullptr;
  *sampleBytes = 0;
  if (formatBytes) *formatBytes = 0;
  const uint8_t* fmt = nullptr;
  uint32_t fmtSize = 0;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  bool ok = false;
  if (image && size >= 12 && std::memcmp(image, "RIFF", 4) == 0 &&
      std::memcmp(image + 8, "WAVE", 4) == 0) {
    const uint64_t riffEnd = 8 + (uint64_t)le32(image + 4);
    uint64_t pos = 12;
    // A RIFF chunk that claims more than the image holds is a damaged image.
    while (riffEnd <= size && pos < riffEnd) {
      if (pos + 8 > size) break;  // the chunk header runs past the image
      const uint8_t* chunk = image + pos;
      const uint32_t bodySize = le32(chunk + 4);
      const uint64_t body = pos + 8;
      if (body + bodySize > size) break;  // the body runs past the image
      if (!fmt && std::memcmp(chunk, "fmt ", 4) == 0) {
        if (bodySize < 14) break;
        fmt = image + body;
        fmtSize = bodySize;
      } else if (!data && std::memcmp(chunk, "data", 4) == 0) {
        data = image + body;
        dataSize = bodySize;
      }
      if (fmt && data) {
        ok = true;
        break;
      }
      pos = body + (((uint64_t)bodySize + 1) & ~(uint64_t)1);
    }
  }
  if (!ok) {
    Sys_debug("Could not parse wave resource!\n");
    return 0;
  }
  *format = fmt;
  if (formatBytes) *formatBytes = fmtSize;
  *samples = data;
  *sampleBytes = dataSize;
  return 1;
}

SoundBuffer Sound_fromImage(const uint8_t* image, size_t size) {
  const uint8_t *fmt = nullptr, *samples = nullptr;
  uint32_t fmtBytes = 0, sampleBytes = 0;
  if (!Wave_parse(image, size, &fmt, &fmtBytes, &samples, &sampleBytes)) {
    Sys_debug("Could not get wave resource!\n");
    return nullptr;
  }
  // PCM only, as the device's buffers take it; converted once to the device's format.
  if (fmtBytes < 16 || le16(fmt) != 1 || sampleBytes == 0) return nullptr;
  return Voice_create(le16(fmt + 2), le32(fmt + 4), le16(fmt + 14), samples, sampleBytes);
}

SoundBuffer Sound_load(void*, const char* resourceName) {
  const Resource* r = Res_find(resourceName);
  SoundBuffer sound = nullptr;
  if (!r) Sys_debug("Could not get wave resource!\n");
  else sound = Sound_fromImage(r->data, r->size);
  if (!sound) Sys_debug("Could not load sound buffer!\n");
  return sound;
}

void Sound_play(SoundBuffer sound, int32_t pan, int32_t volume) {
  Mixer_followDevice();
  if (!sound) return;
  Voice_setPan(sound, pan);
  Voice_setVolume(sound, volume);
  Voice_play(sound, false);
}

void Sound_loop(SoundBuffer sound, int32_t pan, int32_t volume, int on) {
  Mixer_followDevice();
  if (!sound) return;
  if (on) {
    if (Voice_isLooping(sound)) return;
    Voice_setPan(sound, pan);
    Voice_setVolume(sound, volume);
    Voice_play(sound, true);
  } else {
    Voice_stop(sound);
  }
}

void Sound_pause(bool on) { Mixer_pause(on); }

static int musicVolume = 100, effectsVolume = 100;
static bool musicMuted = false;

static float gainOf(int volume) {
  const float v = (float)(volume < 0 ? 0 : volume > 100 ? 100 : volume) / 100.f;
  return v * v;
}

static void applyVolumes() {
  Mixer_setGroupGain(MIXER_MUSIC, musicMuted ? 0.f : gainOf(musicVolume));
  Mixer_setGroupGain(MIXER_EFFECTS, gainOf(effectsVolume));
}

void Sound_setVolumes(int music, int effects) {
  musicVolume = music;
  effectsVolume = effects;
  applyVolumes();
}

void Sound_setMusicMuted(bool on) {
  musicMuted = on;
  applyVolumes();
}

bool Sound_musicMuted() { return musicMuted; }
