// snd.h -- the audio device and one voice per sound, mixed by our own callback
#pragma once
#include <cstddef>
#include <cstdint>

struct Voice;  // one sound's converted samples and its play state

// Opens the default output device. False when no device can be had.
bool Snd_open();
void Snd_close();
bool Snd_isOpen();

// The device came or went (SDL's audio device events, from the event pump). A removed
// output device is closed and the game goes on silently, every voice keeping its place;
// when an output device appears, the default one is opened again and the music and loops
// go on from where they were (one-shots cut by the loss are not played late).
void Snd_deviceEvent(bool removed, uint32_t which, bool capture);
// While the device is lost, tries to open the default one again, at most every two seconds.
void Snd_retry();
uint32_t Snd_deviceId();  // 0 while there is none
// Pauses the device (every voice keeps its place) or lets it play again; a device opened
// again after a loss keeps this state.
void Snd_pause(bool on);

// A voice for a PCM image (format from a WAVE "fmt " body), converted once to the device's format.
// Null when the format cannot be converted.
Voice* Voice_create(uint16_t channels, uint32_t rate, uint16_t bits, const uint8_t* samples,
                    uint32_t bytes);
void Voice_free(Voice* v);
void Voice_setVolume(Voice* v, int32_t hundredthsDb);
void Voice_setPan(Voice* v, int32_t pan);
// Starts the voice; a playing voice goes on where it is; a finished one-shot starts again.
void Voice_play(Voice* v, bool looping);
void Voice_stop(Voice* v);  // keeps the play position
bool Voice_isPlaying(const Voice* v);
bool Voice_isLooping(const Voice* v);
uint32_t Voice_position(const Voice* v);  // in the sound's own frames

// The mixer itself: mixes every voice into `frames` stereo S16 frames at the device's rate.
// The sum goes through a fixed headroom and a look-ahead limiter, so no sample ever clips;
// the limiter delays the output by Snd_latencyFrames().
void Snd_mix(int16_t* out, int frames);
int Snd_latencyFrames();
int Snd_rate();  // the device's rate (the rate the mixer steps at)

// What the limiter did since the last reset: the loudest frame that reached it (in full
// scale, 1.0 = clipping without the limiter), the lowest gain it applied, and how many
// frames it turned down by more than 0.1 dB.
struct SndStats {
  float peakIn;
  float minGain;
  uint64_t framesLimited;
};
SndStats Snd_stats(bool reset);

// For tests and offline tools: while on, the device plays silence and leaves the voices
// alone, and the caller drives Snd_mix itself.
void Snd_setManualMix(bool on);
// For tests without a device: the rate voices are stepped at.
void Snd_setFormatForTests(int rate);
