// The settings file's lines: what each takes, and the one message of each line it cannot.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pad.h"
#include "settings/settings.h"

namespace {

enum { UP = 82, DOWN = 81, LEFT = 80, SPACE = 44, F = 9, P = 19, PAUSE = 72, LCTRL = 224, KP8 = 96,
       F2 = 59 };

Settings parse(const std::string& text, std::vector<std::string>* messages) {
  messages->clear();
  return Settings_parse(text, messages);
}

TEST(Settings, AnEmptyFileIsTheGameAsItIs) {
  std::vector<std::string> messages;
  for (const char* text : {"", "\n\n", "# only a comment\n; and another\n   \n"}) {
    const Settings s = parse(text, &messages);
    EXPECT_TRUE(messages.empty()) << text;
    EXPECT_EQ(s.musicVolume, 100);
    EXPECT_EQ(s.effectsVolume, 100);
    EXPECT_TRUE(s.pauseWhenAway);
    EXPECT_EQ(s.scaling, VID_SCALING_SHARP);
    EXPECT_FALSE(s.scalingSet);  // a slow renderer may fall back
    EXPECT_TRUE(s.board.empty());  // no network at all
    const InputBindings own = Input_defaultBindings();
    EXPECT_EQ(std::memcmp(&s.bindings, &own, sizeof own), 0);
  }
}

TEST(Settings, EveryKeyOfTheFileIsTaken) {
  std::vector<std::string> messages;
  const Settings s = parse(
      "\xEF\xBB\xBF"  // a UTF-8 mark, as some editors write it
      "music_volume = 40\r\n"
      "EFFECTS_VOLUME=0\n"
      "pause_when_away = Off\n"
      "scaling = whole-multiples-only\n"
      "key_fire = Left Ctrl\n"
      "key_forward = keypad 8\n"
      "key_pause = none\n"
      "key_quit = Q\n"
      "pad_fire = leftshoulder\n"
      "pad_restart = none\n"
      "pad_give_up = back\n"  // Back quits already: this one is told
      "board = https://board.example.org/\n"
      "board_submit = OFF\n"
      ,
      &messages);
  EXPECT_EQ(s.musicVolume, 40);
  EXPECT_EQ(s.effectsVolume, 0);
  EXPECT_FALSE(s.pauseWhenAway);
  EXPECT_EQ(s.scaling, VID_SCALING_WHOLE);
  EXPECT_EQ(s.bindings.keys[ACT_FIRE][0], LCTRL);
  EXPECT_EQ(s.bindings.keys[ACT_FIRE][1], 0);
  EXPECT_EQ(s.bindings.keys[ACT_FORWARD][0], KP8);
  EXPECT_EQ(s.bindings.keys[ACT_PAUSE][0], 0);
  EXPECT_EQ(s.bindings.keys[ACT_PAUSE][1], 0);
  EXPECT_EQ(s.bindings.keys[ACT_QUIT][0], 20);  // Q; Escape quits besides
  EXPECT_EQ(s.bindings.pads[ACT_FIRE], PADB_LEFTSHOULDER);
  EXPECT_EQ(s.bindings.pads[ACT_RESTART], -1);
  EXPECT_EQ(s.bindings.keys[ACT_BACKWARD][0], DOWN);  // untouched
  EXPECT_EQ(s.board, "https://board.example.org/");
  EXPECT_FALSE(s.boardSubmit);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "line 11, pad_give_up: back always quits; the default, none, is used");
  const char* scalings[] = {"sharp", "SMOOTH"};
  const int want[] = {VID_SCALING_SHARP, VID_SCALING_SMOOTH};
  for (int i = 0; i < 2; i++) {
    const Settings set = parse(std::string("scaling=") + scalings[i], &messages);
    EXPECT_EQ(set.scaling, want[i]);
    EXPECT_TRUE(set.scalingSet);  // set, even to the default: it is kept however slow
  }
}

// Each bad line: one message naming its line and setting, and the setting's default.
TEST(Settings, ABadLineIsToldOnceAndItsDefaultIsUsed) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"music_volume = 101", "line 1, music_volume: \"101\" is not a whole number from 0 to 100; the default, 100, is used"},
      {"effects_volume = -5", "line 1, effects_volume: \"-5\" is not a whole number from 0 to 100; the default, 100, is used"},
      {"music_volume = loud", "line 1, music_volume: \"loud\" is not a whole number from 0 to 100; the default, 100, is used"},
      {"music_volume =", "line 1, music_volume: \"\" is not a whole number from 0 to 100; the default, 100, is used"},
      {"pause_when_away = maybe", "line 1, pause_when_away: \"maybe\" is neither on nor off; the default, on, is used"},
      {"board = ftp://board.example.org/", "line 1, board: \"ftp://board.example.org/\" is no http:// or https:// address; no board is used"},
      {"board = https://", "line 1, board: \"https://\" is no http:// or https:// address; no board is used"},
      {"board_submit = yes", "line 1, board_submit: \"yes\" is neither on nor off; the default, on, is used"},
      {"scaling = blurry", "line 1, scaling: \"blurry\" is not sharp, whole-multiples-only or smooth; the default, sharp, is used"},
      {"\n# comment\nvolume = 3", "line 3, volume: no setting has this name; the line is left out"},
      {"key_fire Space", "line 1: \"key_fire Space\" is not NAME = VALUE; the line is left out"},
      {"key_fire = Spacebar", "line 1, key_fire: SDL knows no key named \"Spacebar\"; the default, Space, is used"},
      {"key_fire = Escape", "line 1, key_fire: Escape always quits; the default, Space, is used"},
      {"key_pause = Return", "line 1, key_pause: Return always starts a game; the default, P and Pause, is used"},
      {"key_fire = M", "line 1, key_fire: M always mutes the music; the default, Space, is used"},
      {"key_fire = AC Back", "line 1, key_fire: the game cannot read the key AC Back; the default, Space, is used"},
      {"pad_fire = trigger", "line 1, pad_fire: SDL knows no controller button named \"trigger\"; the default, a, is used"},
      {"pad_fire = start", "line 1, pad_fire: start always starts a game; the default, a, is used"},
      {"music_volume = 10\nmusic_volume = 20", "line 2, music_volume: set already on line 1; this line is left out"},
      // A key another action has: the later line gives way (or the one that is a line at all).
      {"key_fire = Up", "line 1, key_fire: Up drives forward already; the default, Space, is used"},
      {"key_aim = F\nkey_fire = F", "line 2, key_fire: F aims already; the default, Space, is used"},
      {"pad_pause = y", "line 1, pad_pause: y starts a new game already; the default, start, is used"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> messages;
    const Settings s = parse(c.text, &messages);
    ASSERT_EQ(messages.size(), 1u) << c.text;
    EXPECT_EQ(messages[0], c.message);
    const Settings d;
    if (std::string(c.text).find("music_volume = 10") == std::string::npos) {
      EXPECT_EQ(s.musicVolume, d.musicVolume) << c.text;
    }
    EXPECT_EQ(s.effectsVolume, d.effectsVolume) << c.text;
    EXPECT_EQ(s.pauseWhenAway, d.pauseWhenAway) << c.text;
    EXPECT_EQ(s.scaling, d.scaling) << c.text;
    EXPECT_FALSE(s.scalingSet) << c.text;  // a refused line pins nothing
    EXPECT_EQ(s.bindings.keys[ACT_FIRE][0], SPACE) << c.text;
    EXPECT_EQ(s.bindings.keys[ACT_PAUSE][0], P) << c.text;
    EXPECT_EQ(s.bindings.keys[ACT_PAUSE][1], PAUSE) << c.text;
    EXPECT_EQ(s.bindings.pads[ACT_FIRE], PADB_A) << c.text;
    EXPECT_EQ(s.bindings.pads[ACT_PAUSE], PADB_START) << c.text;
  }
}

// What a file holds reaches the terminal only as printable ASCII: control bytes (a NUL too,
// which must not cut the message), escape sequences and bytes beyond ASCII as \xNN, a long
// value cut with its length told.
TEST(Settings, TheFilesBytesAreToldEscapedAndCut) {
  const struct {
    std::string text, message;
  } cases[] = {
      {std::string("key_fire = Sp\0ace", 17),
       "line 1, key_fire: SDL knows no key named \"Sp\\x00ace\"; the default, Space, is used"},
      {std::string("key_fire = A\0", 13),  // not the key A
       "line 1, key_fire: SDL knows no key named \"A\\x00\"; the default, Space, is used"},
      {std::string("vol\0ume = 1", 12), "line 1, vol\\x00ume: no setting has this name; the line is left out"},
      {"scaling = \x1B]0;title\x07\x1B[2J\r", "line 1, scaling: \"\\x1B]0;title\\x07\\x1B[2J\" is not sharp, "
                                             "whole-multiples-only or smooth; the default, sharp, is used"},
      {"m\xC3\xBCsic = \"1\\\"", "line 1, m\\xC3\\xBCsic: no setting has this name; the line is left out"},
      {"music_volume = \"1\\\"", "line 1, music_volume: \"\\\"1\\\\\\\"\" is not a whole number from 0 to 100; "
                                   "the default, 100, is used"},
      {"key_fire = " + std::string(5000, 'x'),
       "line 1, key_fire: SDL knows no key named \"" + std::string(60, 'x') +
           "... (5000 bytes)\"; the default, Space, is used"},
      {std::string(300, 'y'), "line 1: \"" + std::string(60, 'y') + "... (300 bytes)\" is not NAME = VALUE; the line is left out"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> messages;
    const Settings s = parse(c.text, &messages);
    ASSERT_EQ(messages.size(), 1u) << c.text;
    EXPECT_EQ(messages[0], c.message);
    EXPECT_EQ(messages[0].find('\0'), std::string::npos);
    EXPECT_EQ(s.bindings.keys[ACT_FIRE][0], SPACE) << c.text;
  }
}

// A file of 100,000 names no setting has is told in 20 lines and one that says how many
// more there were, not in 100,000 lines.
TEST(Settings, AFloodOfBadLinesIsToldInTwentyLinesAndACount) {
  std::string text;
  for (int i = 0; i < 100000; i++) text += "unknown_" + std::to_string(i) + " = 1\n";
  std::vector<std::string> messages;
  parse(text, &messages);
  ASSERT_EQ(messages.size(), 100000u);
  const std::vector<std::string> shown = Settings_shownMessages(messages);
  ASSERT_EQ(shown.size(), 21u);
  EXPECT_EQ(shown[0], messages[0]);
  EXPECT_EQ(shown[19], messages[19]);
  EXPECT_EQ(shown[20], "99980 more messages were not shown: mend the lines above first");
  EXPECT_EQ(Settings_shownMessages(std::vector<std::string>(20, "m")).size(), 20u);
  EXPECT_EQ(Settings_shownMessages(std::vector<std::string>(21, "m")).back(),
            "1 more message was not shown: mend the lines above first");
}

TEST(Settings, KeysMaySwapAndAGivenWayBindingMayMakeAnotherGiveWay) {
  std::vector<std::string> messages;
  // Fire and forward swap: no clash once both lines count.
  Settings s = parse("key_fire = Up\nkey_forward = Space\npad_pause = start\n", &messages);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(s.bindings.keys[ACT_FIRE][0], UP);
  EXPECT_EQ(s.bindings.keys[ACT_FORWARD][0], SPACE);
  EXPECT_EQ(s.bindings.pads[ACT_PAUSE], PADB_START);
  // A key a binding frees is free for another: restart moves to F, aim takes F2. Turning left
  // on F then clashes with restart, and the later line gives way.
  s = parse("key_restart = F\nkey_aim = F2\nkey_turn_left = F\n", &messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "line 3, key_turn_left: F starts a new game already; the default, Left, is used");
  EXPECT_EQ(s.bindings.keys[ACT_RESTART][0], F);
  EXPECT_EQ(s.bindings.keys[ACT_AIM][0], F2);
  EXPECT_EQ(s.bindings.keys[ACT_TURN_LEFT][0], LEFT);
  // Forward on Space clashes with fire's default: forward's line gives way, and forward is back
  // on Up, where backward's line put backward: that line gives way too.
  s = parse("key_forward = Space\nkey_backward = Up\n", &messages);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "line 1, key_forward: Space fires already; the default, Up, is used");
  EXPECT_EQ(messages[1], "line 2, key_backward: Up drives forward already; the default, Down, is used");
  EXPECT_EQ(s.bindings.keys[ACT_FORWARD][0], UP);
  EXPECT_EQ(s.bindings.keys[ACT_BACKWARD][0], DOWN);
}

// The example file in dist/ is the game as it is, and each binding it shows, taken in, is good.
TEST(Settings, TheExampleFileIsTheGamesOwn) {
  std::ifstream in(WALZENRITT_EXAMPLE_SETTINGS);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  std::vector<std::string> messages;
  Settings s = parse(text.str(), &messages);
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_FALSE(s.scalingSet);  // copied whole, it leaves a slow renderer its fallback
  const InputBindings own = Input_defaultBindings();
  EXPECT_EQ(std::memcmp(&s.bindings, &own, sizeof own), 0);
  std::string taken, line;
  for (std::istringstream lines(text.str()); std::getline(lines, line);)
    taken += (line.rfind("#key_", 0) == 0 || line.rfind("#pad_", 0) == 0 ? line.substr(1) : line) + "\n";
  s = parse(taken, &messages);
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(s.bindings.keys[ACT_PAUSE][0], P);  // one key a line: P alone
  EXPECT_EQ(s.bindings.keys[ACT_PAUSE][1], 0);
  EXPECT_EQ(s.bindings.pads[ACT_PAUSE], PADB_START);
}

}  // namespace

// The ghost: best unless the file says otherwise; a value it does not know keeps best.
TEST(Settings, TheGhostIsOffBestOrWorld) {
  const struct {
    const char* text;
    int ghost;
    const char* message;
  } cases[] = {
      {"", GHOST_BEST, ""},
      {"ghost = off", GHOST_OFF, ""},
      {"ghost = Best", GHOST_BEST, ""},
      {"GHOST=world", GHOST_WORLD, ""},
      {"ghost = mine", GHOST_BEST, "line 1, ghost: \"mine\" is not off, best or world; the default, best, is used"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> messages;
    EXPECT_EQ(Settings_parse(c.text, &messages).ghost, c.ghost) << c.text;
    EXPECT_EQ(messages.empty() ? "" : messages[0], std::string(c.message)) << c.text;
  }
}
