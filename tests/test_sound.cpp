// The WAVE parser's chunk walk and the voices on a mixer fed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/snd.h"
#include "sound/sound.h"

namespace {

std::string le32(uint32_t v) {
  return std::string{(char)(v & 0xFF), (char)(v >> 8 & 0xFF), (char)(v >> 16 & 0xFF), (char)(v >> 24)};
}
// A chunk is its four-character id, the body's size, then the body, with one zero byte of padding
// when the size is odd; the pad is not counted, so chunk("LIST", "xyz") is 12 bytes but states a
// size of 3.
std::string chunk(const char* id, const std::string& body) {
  std::string c = std::string(id, 4) + le32((uint32_t)body.size()) + body;
  if (body.size() % 2) c += '\0';
  return c;
}
// The RIFF length counts "WAVE" plus the chunks, hence the 4; lengthDelta makes the header claim
// more bytes than the image holds, e.g. 100 in the "RIFF length past the image" case.
std::string riff(const std::string& chunks, int lengthDelta = 0) {
  return "RIFF" + le32((uint32_t)(4 + chunks.size() + lengthDelta)) + "WAVE" + chunks;
}
const std::string fmt16 = std::string("\x01\x00\x02\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x08\x00", 16);

struct Parsed {
  int ok;
  std::string fmt, data;
};
// The fmt and data spans are copied only when Wave_parse returns nonzero, so a refused image
// leaves both strings empty.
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
  // For each accepted layout, the data must be exactly the six bytes and the first 16 fmt bytes
  // unchanged, whatever chunks come before, between or after them.
  for (const auto& c : cases) {
    const Parsed p = parse(c.image);
    EXPECT_EQ(p.ok, c.ok) << c.what;
    if (p.ok) {
      EXPECT_EQ(p.data, "abcdef") << c.what;
      EXPECT_EQ(p.fmt.substr(0, 16), fmt16) << c.what;
    }
  }
}

// Each listed name must load and be freed again; an unknown name must yield null.
TEST(WaveParse, EveryEmbeddedSoundParses) {
  for (const char* name : {"WAV_MUSIC", "WAV_RAUPE", "WAV_ABSCHUSS", "WAV_TURM", "WAV_EXPLOSION",
                           "WAV_KNISTERN", "WAV_HANF"}) {
    SoundBuffer s = Sound_load(nullptr, name);
    EXPECT_NE(s, nullptr) << name;
    Voice_free(s);
  }
  EXPECT_EQ(Sound_load(nullptr, "WAV_NOTHING"), nullptr);
}

// A voice of `frames` stereo frames at the mixer's own rate, every sample at full level.
struct MixerFixture : ::testing::Test {
  // 200 bytes of 255 are two channels times 100 frames of 8-bit samples, so the voice is 100
  // frames long.
  std::vector<uint8_t> samples;
  Voice* v = nullptr;
  void SetUp() override {
    // The mixer's rate equals the voice's, so each mixed frame advances the voice's position by
    // exactly one frame.
    Snd_setFormatForTests(22050);
    samples.assign(2 * 100, 255);
    v = Voice_create(2, 22050, 8, samples.data(), (uint32_t)samples.size());
    ASSERT_NE(v, nullptr);
  }
  void TearDown() override { Voice_free(v); }
  std::vector<int16_t> mix(int frames) {
    std::vector<int16_t> out(2 * (size_t)frames);
    Snd_mix(out.data(), frames);
    return out;
  }
};

TEST_F(MixerFixture, OneVoicePerSoundAndAFinishedOneShotStartsAgain) {
  const int16_t full = mix(1)[0];  // nothing plays yet
  EXPECT_EQ(full, 0);
  Voice_play(v, false);
  const int16_t once = mix(10)[0];
  EXPECT_GT(once, 30000);
  Voice_play(v, false);  // playing already: goes on, no second copy
  EXPECT_EQ(mix(1)[0], once);
  // 10 frames and then 1 more give position 11, showing the second play neither restarted nor
  // doubled the voice.
  EXPECT_EQ(Voice_position(v), 11u);
  // 200 frames run past the 100-frame end; a one-shot then stops and mixes silence.
  mix(200);
  EXPECT_FALSE(Voice_isPlaying(v));
  EXPECT_EQ(mix(1)[0], 0);
  Voice_play(v, false);
  // Playing a finished one-shot rewinds it to frame 0.
  EXPECT_EQ(Voice_position(v), 0u);
  EXPECT_EQ(mix(1)[0], once);
}

TEST_F(MixerFixture, AStoppedLoopKeepsItsPositionAndWrapsAtTheEnd) {
  Voice_play(v, true);
  mix(60);
  Voice_stop(v);
  // Stopping keeps the position; frames mixed while stopped add nothing and do not move it.
  EXPECT_EQ(Voice_position(v), 60u);
  EXPECT_EQ(mix(5)[0], 0);
  Voice_play(v, true);
  EXPECT_TRUE(Voice_isLooping(v));
  // From 60, 70 more frames pass the 100-frame end and wrap: 60 + 70 − 100 = 30.
  mix(70);
  EXPECT_EQ(Voice_position(v), 30u);
  EXPECT_TRUE(Voice_isPlaying(v));
}

TEST_F(MixerFixture, VolumeAndPanAreHundredthsOfADecibel) {
  Voice_play(v, true);
  const double full = mix(1)[0];
  // −2000 hundredths is −20 dB, and 10^(−20/20) = 0.1 of the full level on both channels.
  Voice_setVolume(v, -2000);  // -20 dB: a tenth
  std::vector<int16_t> out = mix(1);
  EXPECT_NEAR(out[0] / full, 0.1, 0.001);
  EXPECT_NEAR(out[1] / full, 0.1, 0.001);
  Voice_setVolume(v, 0);
  // A pan of +1000 lowers only the left channel by 10 dB, 10^(−0.5) ≈ 0.316, and leaves the right
  // at full.
  Voice_setPan(v, 1000);  // right: the left channel goes down by 10 dB
  out = mix(1);
  EXPECT_NEAR(out[0] / full, std::pow(10.0, -0.5), 0.001);
  EXPECT_EQ(out[1], (int16_t)full);
}

}  // namespace
