// The WAVE parser's chunk walk and the voices on a mixer fed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>

#include "input/input.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "platform/in.h"
#include "platform/res.h"
#include "platform/snd.h"
#include "sound/mixer.h"
#include "platform/sys.h"
#include "sound/sound.h"

namespace {

std::string le32(uint32_t v) {
  return std::string{(char)(v & 0xFF), (char)(v >> 8 & 0xFF), (char)(v >> 16 & 0xFF), (char)(v >> 24)};
}
std::string chunk(const char* id, const std::string& body) {
  std::string c = std::string(id, 4) + le32((uint32_t)body.size()) + body;
  if (body.size() % 2) c += '\0';
  return c;
}
std::string riff(const std::string& chunks, int lengthDelta = 0) {
  return "RIFF" + le32((uint32_t)(4 + chunks.size() + lengthDelta)) + "WAVE" + chunks;
}
const std::string fmt16 = std::string("\x01\x00\x02\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x08\x00", 16);

struct Parsed {
  int ok;
  std::string fmt, data;
};
Parsed parse(const std::string& image) {
  const uint8_t *f, *d;
  uint32_t fb, db;
  Parsed p{Wave_parse((const uint8_t*)image.data(), image.size(), &f, &fb, &d, &db), "", ""};
  if (p.ok) {
    p.fmt.assign((const char*)f, fb);
    p.data.assign((const char*)d, db);
  }
  return p;
}

TEST(WaveParse, WalksTheChunkLayoutsOfTheGame) {
  const std::string data = chunk("data", "abcdef");
  const struct {
    const char* what;
    std::string image;
    int ok;
  } cases[] = {
      {"fmt then data", riff(chunk("fmt ", fmt16) + data), 1},
      {"18-byte fmt and fact", riff(chunk("fmt ", fmt16 + "\0\0") + chunk("fact", le32(3)) + data), 1},
      {"data before fmt", riff(data + chunk("fmt ", fmt16)), 1},
      {"odd chunk before data", riff(chunk("fmt ", fmt16) + chunk("LIST", "xyz") + data), 1},
      {"chunks after the data", riff(chunk("fmt ", fmt16) + data + chunk("smpl", "12345678")), 1},
      {"fmt of 13 bytes", riff(chunk("fmt ", fmt16.substr(0, 13)) + data), 0},
      {"no data", riff(chunk("fmt ", fmt16)), 0},
      {"not RIFF", "RIFX" + riff(chunk("fmt ", fmt16) + data).substr(4), 0},
      {"not WAVE", riff(chunk("fmt ", fmt16) + data).replace(8, 4, "AVI "), 0},
      {"data beyond the RIFF length", riff(chunk("fmt ", fmt16)) + data, 0},
      {"RIFF length past the image", riff(chunk("fmt ", fmt16) + data, 100), 0},
      {"data size past the image", riff(chunk("fmt ", fmt16) + "data" + le32(1000) + "abc"), 0},
      {"too short for a header", "RIFF", 0},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.image);
    EXPECT_EQ(p.ok, c.ok) << c.what;
    if (p.ok) {
      EXPECT_EQ(p.data, "abcdef") << c.what;
      EXPECT_EQ(p.fmt.substr(0, 16), fmt16) << c.what;
    }
  }
}

TEST(WaveParse, EveryEmbeddedSoundParses) {
  for (const char* name : {"WAV_MUSIC", "WAV_RAUPE", "WAV_ABSCHUSS", "WAV_TURM", "WAV_EXPLOSION",
                           "WAV_KNISTERN", "WAV_HANF"}) {
    SoundBuffer s = Sound_load(nullptr, name);
    EXPECT_NE(s, nullptr) << name;
    Voice_free(s);
  }
  EXPECT_EQ(Sound_load(nullptr, "WAV_NOTHING"), nullptr);
}

// Voices on the mixer, fed by hand at a rate of 22050 Hz.
struct MixerFixture : ::testing::Test {
  std::vector<Voice*> voices;
  void SetUp() override { Mixer_setRate(22050); }
  void TearDown() override {
    Mixer_pause(false);
    mix(1000);
    for (Voice* v : voices) Voice_free(v);
    Mixer_stats(true);
  }
  // A stereo 8-bit voice; every sample at full level unless given.
  Voice* voice(uint32_t rate = 22050, uint32_t frames = 100, std::vector<uint8_t> s = {}) {
    if (s.empty()) s.assign(2 * (size_t)frames, 255);
    Voice* v = Voice_create(2, rate, 8, s.data(), (uint32_t)s.size());
    if (v) voices.push_back(v);
    return v;
  }
  std::vector<int16_t> mix(int frames) {
    std::vector<int16_t> out(2 * (size_t)frames);
    Mixer_mix(out.data(), frames);
    return out;
  }
  // The level once the limiter's look-ahead has passed.
  int16_t settled() { return mix(Mixer_latencyFrames() + 1).end()[-2]; }
};

// 8-bit 255 is 32512 in 16 bits; one sound at full level plays 3 dB below that.
const double kOneSound = 32512 * 0.70794578;

TEST_F(MixerFixture, OneVoicePerSoundAndAFinishedOneShotStartsAgain) {
  Voice* v = voice();
  EXPECT_EQ(settled(), 0);  // nothing plays yet
  Voice_play(v, false);
  mix(10);
  Voice_play(v, false);  // playing already: goes on, no second copy
  mix(1);
  EXPECT_EQ(Voice_position(v), 11u);
  EXPECT_NEAR(settled(), kOneSound, 1);
  mix(200);
  EXPECT_FALSE(Voice_isPlaying(v));
  EXPECT_EQ(settled(), 0);
  Voice_play(v, false);
  EXPECT_EQ(Voice_position(v), 0u);
  EXPECT_NEAR(settled(), kOneSound, 1);
}

// 8-bit sounds keep their bytes and play them as the values SDL's conversion gives them:
// the same mix as their 16-bit conversion, sample for sample, mono and stereo, for every
// byte value and the music's own samples.
TEST_F(MixerFixture, EightBitSoundsPlayAsTheirSixteenBitConversion) {
  const Resource* music = Res_find("WAV_MUSIC");
  ASSERT_NE(music, nullptr);
  const uint8_t *fmt = nullptr, *data = nullptr;
  uint32_t fmtBytes = 0, dataBytes = 0;
  ASSERT_TRUE(Wave_parse(music->data, music->size, &fmt, &fmtBytes, &data, &dataBytes));
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 512; i++) bytes.push_back((uint8_t)(i * 7));
  bytes.insert(bytes.end(), data + 100000, data + 104000);
  for (uint16_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    uint32_t count = 0;
    uint16_t outChannels = 0;
    int16_t* wide = Snd_convert(channels, 22050, 8, bytes.data(), (uint32_t)bytes.size(), &count,
                                &outChannels);
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(outChannels, channels);
    std::vector<uint8_t> le;
    for (uint32_t i = 0; i < count * channels; i++) {
      le.push_back((uint8_t)(wide[i] & 0xFF));
      le.push_back((uint8_t)((uint16_t)wide[i] >> 8));
    }
    std::free(wide);
    Voice* narrow = Voice_create(channels, 22050, 8, bytes.data(), (uint32_t)bytes.size());
    Voice* converted = Voice_create(channels, 22050, 16, le.data(), (uint32_t)le.size());
    ASSERT_TRUE(narrow && converted);
    voices.push_back(narrow);
    voices.push_back(converted);
    std::vector<int16_t> out[2];
    Voice* both[2] = {narrow, converted};
    for (int k = 0; k < 2; k++) {
      Voice_play(both[k], false);
      out[k] = mix((int)count + Mixer_latencyFrames());
      Voice_stop(both[k]);
      mix(Mixer_latencyFrames() + 10);
    }
    EXPECT_EQ(out[0], out[1]);
  }
}

// A pause fades the mix out and holds the voices; going on fades it in where they were.
// No step between two frames at either end is larger than the sound's own largest.
TEST_F(MixerFixture, APauseFadesOutAndInWithoutAStepAndHoldsTheVoices) {
  std::vector<uint8_t> sine(2 * 2205);  // 441 Hz at 22050, loud
  for (size_t i = 0; i < sine.size(); i++)
    sine[i] = (uint8_t)std::lround(128 + 127 * std::sin(2 * M_PI * 441 * (double)(i / 2) / 22050));
  Voice* v = voice(22050, 2205, sine);
  Voice_play(v, true);
  auto largestStep = [](const std::vector<int16_t>& pcm) {
    int largest = 0;
    for (size_t i = 2; i < pcm.size(); i++) largest = std::max(largest, std::abs(pcm[i] - pcm[i - 2]));
    return largest;
  };
  std::vector<int16_t> all = mix(3000);
  const int playing = largestStep(std::vector<int16_t>(all.begin() + 200, all.end()));
  Mixer_pause(true);
  std::vector<int16_t> out = mix(1000);
  const uint32_t held = Voice_position(v);
  EXPECT_EQ(out.end()[-1], 0);
  all.insert(all.end(), out.begin(), out.end());
  out = mix(2000);  // held: silence, nothing moves
  EXPECT_EQ(Voice_position(v), held);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t x) { return x == 0; }));
  all.insert(all.end(), out.begin(), out.end());
  Mixer_pause(false);
  out = mix(2000);
  all.insert(all.end(), out.begin(), out.end());
  EXPECT_NEAR(out.end()[-2], all[2 * 2999], 3 * playing);  // playing at full level again
  EXPECT_GT(playing, 1000);
  EXPECT_LE(largestStep(all), playing);
}

TEST_F(MixerFixture, AStoppedLoopKeepsItsPositionAndWrapsAtTheEnd) {
  Voice* v = voice();
  Voice_play(v, true);
  mix(60);
  Voice_stop(v);
  EXPECT_EQ(Voice_position(v), 60u);
  EXPECT_EQ(settled(), 0);
  Voice_play(v, true);
  EXPECT_TRUE(Voice_isLooping(v));
  mix(70);
  EXPECT_EQ(Voice_position(v), 30u);
  EXPECT_TRUE(Voice_isPlaying(v));
}

TEST_F(MixerFixture, VolumeAndPanAreHundredthsOfADecibel) {
  Voice* v = voice();
  Voice_play(v, true);
  const double full = settled();
  Voice_setVolume(v, -2000);  // -20 dB: a tenth
  mix(Mixer_latencyFrames());
  std::vector<int16_t> out = mix(1);
  EXPECT_NEAR(out[0] / full, 0.1, 0.001);
  EXPECT_NEAR(out[1] / full, 0.1, 0.001);
  Voice_setVolume(v, 0);
  Voice_setPan(v, 1000);  // right: the left channel goes down by 10 dB
  mix(Mixer_latencyFrames());
  out = mix(1);
  EXPECT_NEAR(out[0] / full, std::pow(10.0, -0.5), 0.001);
  EXPECT_EQ(out[1], (int16_t)full);
}

// The music and the effects have volumes of their own: a group's gain scales only its voices,
// and a change glides over 5 ms, without a step.
TEST_F(MixerFixture, MusicAndEffectsHaveVolumesOfTheirOwn) {
  Voice* music = voice();
  Voice* effect = voice();
  Voice_setGroup(music, MIXER_MUSIC);
  Voice_setVolume(effect, -2000);  // a tenth, so the sum stays below the limiter
  Voice_setVolume(music, -2000);
  Voice_play(music, true);
  Voice_play(effect, true);
  const double both = settled();
  Mixer_setGroupGain(MIXER_MUSIC, 0.f);
  std::vector<int16_t> glide = mix(22050 / 100);  // 10 ms: the glide and then some
  for (size_t i = 2; i < glide.size(); i += 2) ASSERT_LE(std::abs(glide[i] - glide[i - 2]), 200) << i;
  EXPECT_NEAR(settled() / both, 0.5, 0.001);
  Mixer_setGroupGain(MIXER_EFFECTS, 0.25f);
  mix(22050 / 100);
  EXPECT_NEAR(settled() / both, 0.125, 0.001);
  Mixer_setGroupGain(MIXER_MUSIC, 1.f);
  Mixer_setGroupGain(MIXER_EFFECTS, 1.f);
  mix(22050 / 100);
  EXPECT_NEAR(settled() / both, 1.0, 0.001);
}

// Full-scale sine waves on up to seven voices at once: the output never clips and stays
// within 1 dB of full scale, and the limiter only turns the level down smoothly (the
// gain it applies changes by no more than its ramp allows from one frame to the next),
// where clipping would flatten the waves' tops.
TEST_F(MixerFixture, FullScaleSoundsNeverClipAndTheLimiterGlides) {
  const int period = 50;  // 441 Hz
  std::vector<uint8_t> sine(2 * 22050);
  for (size_t i = 0; i < sine.size(); i++)
    sine[i] = (uint8_t)std::lround(128 + 127 * std::sin(2 * M_PI * (double)(i / 2) / period));
  const double ceiling = 29200;  // -1 dBFS
  for (int count : {1, 2, 7}) {
    for (int k = 0; k < count; k++) Voice_play(voice(22050, 0, sine), true);
    const int latency = Mixer_latencyFrames();
    const std::vector<int16_t> out = mix(22050);
    int peak = 0;
    double lowest = 1, steepest = 0, lastGain = -1;
    int last = 0;
    for (int i = latency; i < 22050; i++) {
      peak = std::max(peak, std::abs((int)out[2 * i]));
      const double in = count * 256.0 * (sine[2 * (i - latency)] - 128) * 0.70794578;
      if (std::fabs(in) < 4000) continue;
      const double gain = out[2 * i] / in;
      lowest = std::min(lowest, gain);
      if (lastGain >= 0) steepest = std::max(steepest, std::fabs(gain - lastGain) / (i - last));
      lastGain = gain;
      last = i;
    }
    EXPECT_LE(peak, ceiling + 0.5) << count << " voices";
    EXPECT_GT(peak, ceiling * (count == 1 ? 0.75 : 0.97)) << count << " voices";
    EXPECT_NEAR(lowest, std::min(1.0, ceiling / (count * 127 * 256 * 0.70794578)), 0.02) << count << " voices";
    EXPECT_LT(steepest, 1.5 / latency) << count << " voices";
    const MixerStats stats = Mixer_stats(true);
    EXPECT_EQ(stats.framesLimited > 0, count > 1) << count << " voices";
    for (Voice* v : voices) Voice_free(v);
    voices.clear();
    Mixer_setRate(22050);  // the limiter starts afresh
  }
}

// However short and fast a sound is against the device's rate, its play position stays
// inside it (AddressSanitizer sees any read past the samples).
TEST_F(MixerFixture, PositionsStayInsideEverySound) {
  const struct {
    int deviceRate;
    uint32_t rate, frames;
    bool looping;
  } cases[] = {
      {44100, 176400, 2, true}, {44100, 176400, 1, true},  {8000, 384000, 3, true},
      {48000, 8000, 1, true},   {22050, 22050, 1, true},   {44100, 384000, 2, false},
      {44100, 176400, 7, false}, {8000, 1, 1, true},        {44100, 44100, 5, false},
  };
  for (const auto& c : cases) {
    Mixer_setRate(c.deviceRate);
    Voice* v = voice(c.rate, c.frames);
    ASSERT_NE(v, nullptr);
    Voice_play(v, c.looping);
    for (int n : {1, 2, 3, 1000, 4097}) {
      mix(n);
      EXPECT_LT(Voice_position(v), c.looping ? c.frames : c.frames + 1) << c.rate << " Hz";
    }
    EXPECT_EQ(Voice_isPlaying(v), c.looping) << c.rate << " Hz, " << c.frames << " frames";
    Voice_stop(v);
    Voice_play(v, c.looping);  // starts again inside the sound
    mix(3);
    EXPECT_LT(Voice_position(v), c.frames + (c.looping ? 0 : 1)) << c.rate << " Hz";
    Voice_free(v);
    voices.clear();
  }
}

uint32_t fakeNow = 5000;
uint32_t fakeClock() { return fakeNow; }

void deviceEvent(Uint32 type, uint32_t which) {
  SDL_Event e{};
  e.type = type;
  e.adevice.type = type;
  e.adevice.which = which;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  Input_pump(&liveInput);
}

// The device goes away mid-game (SDL reports it removed): the game goes on silently with
// every voice where it was; when a device comes back the music and loops go on from there,
// and a one-shot started meanwhile is not played late. Without word of a new device the
// default one is tried again every two seconds.
TEST(LostDevice, IsSurvivedAndTheLoopsGoOnWhereTheyWere) {
  Sys_setClock(fakeClock);
  ASSERT_TRUE(Mixer_open());
  std::vector<uint8_t> samples(2 * 441000, 200);
  Voice* music = Voice_create(2, 44100, 8, samples.data(), (uint32_t)samples.size());
  Voice* shot = Voice_create(2, 44100, 8, samples.data(), 2000);
  Voice_play(music, true);
  SDL_Delay(100);  // the device plays a little
  for (int round = 0; round < 2; round++) {
    deviceEvent(SDL_AUDIODEVICEREMOVED, Snd_deviceId() + 1);  // another device: nothing happens
    ASSERT_TRUE(Snd_isOpen());
    deviceEvent(SDL_AUDIODEVICEREMOVED, Snd_deviceId());
    EXPECT_FALSE(Snd_isOpen());
    const uint32_t where = Voice_position(music);
    Voice_play(shot, false);
    Sound_loop(music, 0, 0, 1);  // the game's calls go on, silently
    SDL_Delay(100);
    EXPECT_EQ(Voice_position(music), where) << "nothing plays while there is no device";
    if (round == 0) {
      deviceEvent(SDL_AUDIODEVICEADDED, 0);
    } else {
      Snd_pause(true);  // a paused game stays quiet on the new device
      fakeNow += 1999;
      Snd_retry();
      EXPECT_FALSE(Snd_isOpen());
      fakeNow += 1;
      Snd_retry();
    }
    ASSERT_TRUE(Snd_isOpen()) << "round " << round;
    EXPECT_TRUE(Voice_isLooping(music));
    EXPECT_FALSE(Voice_isPlaying(shot));
    EXPECT_GE(Voice_position(music), where);
    EXPECT_LT(Voice_position(music), where + 44100) << "goes on from where it was";
    EXPECT_EQ(SDL_GetAudioDeviceStatus(Snd_deviceId()), round == 0 ? SDL_AUDIO_PLAYING : SDL_AUDIO_PAUSED);
  }
  Snd_pause(false);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(Snd_deviceId()), SDL_AUDIO_PLAYING);
  Voice_free(shot);
  Voice_free(music);
  Snd_close();
  Sys_setClock(nullptr);
}

}  // namespace
