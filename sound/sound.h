// sound.h -- the sound device and the seven sounds: play once, loop, stop
#pragma once
#include <cstddef>
#include <cstdint>

struct Voice;
typedef Voice* SoundBuffer;  // null when the sound failed to load

extern SoundBuffer soundMusic;      // WAV_MUSIC
extern SoundBuffer soundTracks;     // WAV_RAUPE
extern SoundBuffer soundShot;       // WAV_ABSCHUSS
extern SoundBuffer soundTurret;     // WAV_TURM
extern SoundBuffer soundExplosion;  // WAV_EXPLOSION
extern SoundBuffer soundCrackle;    // WAV_KNISTERN
extern SoundBuffer soundHemp;       // WAV_HANF

int DSound_initialisieren(void* window);
void DSound_freigeben();
SoundBuffer Sound_load(void* device, const char* resourceName);
// The voice of one WAVE image in memory: parsed, checked (PCM, 8 or 16 bits) and converted.
SoundBuffer Sound_fromImage(const uint8_t* image, size_t size);
// Finds "fmt " and "data" in a RIFF WAVE image of `size` bytes. 1 when both were found
// and lie wholly inside the image; formatBytes may be null.
int Wave_parse(const uint8_t* image, size_t size, const uint8_t** format, uint32_t* formatBytes,
               const uint8_t** samples, uint32_t* sampleBytes);
void Sound_play(SoundBuffer sound, int32_t pan, int32_t volume);
void Sound_loop(SoundBuffer sound, int32_t pan, int32_t volume, int on);
// Holds every voice where it is (the game is paused) or lets them play on.
void Sound_pause(bool on);
// The music's and the effects' volumes, each 0 (silent) to 100 (full level; the start): the
// level's amplitude goes with the square of the value (50 is about -12 dB).
void Sound_setVolumes(int music, int effects);
// The music is muted (M in play) or plays at its volume again; the effects stay as they are.
void Sound_setMusicMuted(bool on);
bool Sound_musicMuted();
