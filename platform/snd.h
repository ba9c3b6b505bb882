// snd.h -- the audio output device: opened, lost and found again, fed by a mix callback
#pragma once
#include <cstddef>
#include <cstdint>

// Fills `frames` stereo S16 frames at the device's rate; runs on the audio thread with
// the device locked.
typedef void (*SndFill)(int16_t* out, int frames);

// Opens the default output device, fed by `fill`. False when no device can be had now;
// the device then counts as lost and is looked for again (Snd_retry, device events).
bool Snd_open(SndFill fill);
void Snd_close();
bool Snd_isOpen();

// The device came or went (SDL's audio device events, from the event pump). A removed
// output device is closed and the game goes on silently; when an output device appears,
// the default one is opened again.
void Snd_deviceEvent(bool removed, uint32_t which, bool capture);
// While the device is lost, tries to open the default one again, at most every two seconds.
void Snd_retry();
uint32_t Snd_deviceId();  // 0 while there is none
// Counts the devices opened: a mix that sees a new number knows the sound was away.
uint32_t Snd_generation();
// Pauses the device or lets it play again; a device opened again after a loss keeps this.
void Snd_pause(bool on);
int Snd_rate();  // the device's rate (the last one open), 44100 before any

// Keeps the mix callback away while the caller changes what it reads.
void Snd_lock();
void Snd_unlock();

// Converts PCM samples (8-bit unsigned or 16-bit little-endian, 1 to 8 channels) into
// S16 at the same rate: mono stays mono (*outChannels 1), everything else becomes stereo
// (2). Returns malloc'd frames, no larger than they need, and their count, or null.
int16_t* Snd_convert(uint16_t channels, uint32_t rate, uint16_t bits, const uint8_t* samples,
                     uint32_t bytes, uint32_t* frames, uint16_t* outChannels);

// For tests and offline tools: while on, the device plays silence and the caller mixes.
void Snd_setManualMix(bool on);
