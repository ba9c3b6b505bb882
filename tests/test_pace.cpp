// A slow renderer keeps the pace: the real loop on the real clock with every present made
// 40 ms slower (the test seam of platform/vid), counting passes, reading standard error.
#include <gtest/gtest.h>

#include <string>

#include "app/game.h"
#include "loop_harness.h"
#include "platform/sys.h"
#include "platform/vid.h"
#include "settings/settings.h"

namespace {

struct PacedRun {
  int switchedAfter = -1;  // passes until the scaling changed (-1: never)
  int passes = 0;          // passes in the seconds that follow
  double gameSeconds = 0;  // the game clock over those seconds
  int scaling = -1;        // the scaling at the end
  std::string told;        // standard error
};

// A game started and played for 40 passes, then for `seconds` on the wall clock, every
// present `delayMs` slower; `settings`: the text of a settings file (null: none read).
PacedRun play(uint32_t delayMs, const char* settings, uint32_t seconds) {
  PacedRun run;
  harness::TempDir dir;
  Sys_setMessageHook(harness::message);
  if (Game_open(nullptr) != 1) {
    ADD_FAILURE() << "the game did not start";
    return run;
  }
  if (settings) Game_applySettings(Settings_parse(settings, nullptr));
  Game_resetPace();
  Vid_setPresentDelay(delayMs);
  harness::key(SDL_SCANCODE_RETURN, true);
  harness::iterate();
  harness::key(SDL_SCANCODE_RETURN, false);
  EXPECT_EQ(gameState, Playing);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 40 && gameState == Playing; i++) {
    harness::iterate();
    if (run.switchedAfter < 0 && Game_scaledDownForPace()) run.switchedAfter = i + 1;
  }
  const uint32_t begin = SDL_GetTicks();
  const double clockBegin = elapsedSeconds;
  while (SDL_GetTicks() - begin < 1000 * seconds && gameState == Playing) {
    harness::iterate();
    run.passes++;
  }
  run.gameSeconds = elapsedSeconds - clockBegin;
  run.told = ::testing::internal::GetCapturedStderr();
  run.scaling = Vid_scaling();
  Vid_setPresentDelay(0);
  Game_resetPace();
  Game_pinScaling(false);
  Vid_setScaling(VID_SCALING_SHARP);
  quitRequested = 1;
  harness::install();  // the end picture's seven seconds on a clock of the test's own
  Game_close();
  harness::uninstall();
  return run;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

const char* kSwitched = "the picture is now scaled in one step";

}  // namespace

// Presenting takes 40 of the 50 ms: after ten such passes the picture is scaled in one step,
// the player is told once, and the game goes on at 20 passes a second with its clock. The
// bounds are loose (a busy machine); a game that fell behind would show about 11 a second.
TEST(SlowRenderer, APresentTakingMostOfTheFrameSwitchesToOneStepScalingOnceAndKeepsThePace) {
  // A settings file without a scaling line pins nothing.
  const PacedRun run = play(40, "music_volume = 50\n", 3);
  RecordProperty("passes_in_3_s", run.passes);
  EXPECT_GE(run.switchedAfter, 10);
  EXPECT_LE(run.switchedAfter, 20);
  EXPECT_EQ(run.scaling, VID_SCALING_FAST);
  EXPECT_EQ(count(run.told, kSwitched), 1) << run.told;
  EXPECT_EQ(count(run.told, "scaling = sharp"), 1) << run.told;
  EXPECT_GE(run.passes, 51) << "passes in 3 s";
  EXPECT_LE(run.passes, 61) << "passes in 3 s";
  EXPECT_NEAR(run.gameSeconds, 3.0, 0.2);
}

// The player's own scaling, or a present that leaves most of the frame, is kept.
TEST(SlowRenderer, AScalingSetInTheSettingsFileOrAPresentLeavingMostOfTheFrameIsKept) {
  const struct {
    uint32_t delayMs;
    const char* settings;
    int scaling;
  } cases[] = {
      {40, "scaling = sharp\n", VID_SCALING_SHARP},
      {40, "scaling = smooth\n", VID_SCALING_SMOOTH},
      {20, nullptr, VID_SCALING_SHARP},
  };
  for (const auto& c : cases) {
    const PacedRun run = play(c.delayMs, c.settings, 1);
    const std::string what = std::to_string(c.delayMs) + " ms, " + (c.settings ? c.settings : "no file");
    EXPECT_EQ(run.switchedAfter, -1) << what;
    EXPECT_EQ(run.scaling, c.scaling) << what;
    EXPECT_EQ(count(run.told, kSwitched), 0) << what << ": " << run.told;
    EXPECT_GE(run.passes, 17) << what;
  }
}
