// mixer.h -- one voice per sound, mixed through a fixed headroom and a look-ahead limiter
#pragma once
#include <cstddef>
#include <cstdint>

struct Voice;  // one sound's converted samples and its play state

// A voice for a PCM image (format from a WAVE "fmt " body), converted once to stereo S16 at
// its own rate. Null when the format cannot be converted.
Voice* Voice_create(uint16_t channels, uint32_t rate, uint16_t bits, const uint8_t* samples,
                    uint32_t bytes);
void Voice_free(Voice* v);
void Voice_setVolume(Voice* v, int32_t hundredthsDb);
void Voice_setPan(Voice* v, int32_t pan);
// Voices play in two groups, each with a volume of its own: the effects and the music.
enum { MIXER_EFFECTS, MIXER_MUSIC, MIXER_GROUPS };
void Voice_setGroup(Voice* v, int group);
// A group's gain (0 silent, 1 full level); a change glides over 5 ms, without a click.
void Mixer_setGroupGain(int group, float gain);
// Starts the voice; a playing voice goes on where it is; a finished one-shot starts again.
void Voice_play(Voice* v, bool looping);
void Voice_stop(Voice* v);  // keeps the play position
bool Voice_isPlaying(const Voice* v);
bool Voice_isLooping(const Voice* v);
uint32_t Voice_position(const Voice* v);  // in the sound's own frames

// Opens the output device with the mixer feeding it. False when no device can be had.
bool Mixer_open();
void Mixer_close();
// Looks for a lost device again now and then. When a device was opened again after a
// loss, the music and loops go on where they were; a one-shot started or cut while there
// was no sound would only come late and is ended (at the next look at the voices).
void Mixer_followDevice();

// Mixes every voice into `frames` stereo S16 frames at the mixer's rate. The sum goes
// through a fixed headroom and a look-ahead limiter, so no sample ever clips; the limiter
// delays the output by Mixer_latencyFrames().
void Mixer_mix(int16_t* out, int frames);
int Mixer_latencyFrames();
// The game pauses: the mix fades out over 5 ms, then every voice is held where it is;
// off, it fades in again from there.
void Mixer_pause(bool on);
int Mixer_rate();  // the rate the voices are stepped at: the device's
// For tests and offline tools without a device: the rate to step at (0: the device's).
void Mixer_setRate(int rate);

// What the limiter did since the last reset: the loudest frame that reached it (in full
// scale, 1.0 = clipping without the limiter), the lowest gain it applied, and how many
// frames it turned down by more than 0.1 dB.
struct MixerStats {
  float peakIn;
  float minGain;
  uint64_t framesLimited;
};
MixerStats Mixer_stats(bool reset);
