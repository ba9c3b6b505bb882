// snd.h -- the audio device and one voice per sound, mixed by our own callback
#pragma once
#include <cstddef>
#include <cstdint>

struct Voice;  // one sound's converted samples and its play state

// Opens the default output device. False when no device can be had.
bool Snd_open();
void Snd_close();
bool Snd_isOpen();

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
uint32_t Voice_position(const Voice* v);  // in device frames

// The mixer itself, for tests: mixes every voice into `frames` stereo S16 frames.
void Snd_mix(int16_t* out, int frames);
// For tests without a device: the format voices are converted to.
void Snd_setFormatForTests(int rate);
