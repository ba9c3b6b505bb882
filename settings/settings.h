// settings.h -- the player's settings file read into one record; a bad line is told and its
// setting keeps its default
#pragma once
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/vid.h"

// Whose tank drives beside the player's as a ghost: none, the local best time's (row 1), or the
// world's best run (the board's, kept in the data folder as ghost_world.wzr).
enum GhostSetting { GHOST_OFF = 0, GHOST_BEST = 1, GHOST_WORLD = 2 };

struct Settings {
  int musicVolume = 100, effectsVolume = 100;  // 0 silent .. 100 full level
  bool pauseWhenAway = true;                   // a game pauses while another window has the keys
  int scaling = VID_SCALING_SHARP;             // VidScaling
  bool scalingSet = false;  // the file set it: a slow renderer never scales otherwise
  InputBindings bindings = Input_defaultBindings();
  int ghost = GHOST_BEST;  // GhostSetting; best without a replay of row 1 shows none
  std::string board;         // the world board's address; empty: no network at all
  bool boardSubmit = true;   // new best times go to the board (when there is one)
};

// Reads the text of a settings file: lines of NAME = VALUE, blank lines and lines that start
// with # or ; left out. Each line that cannot be taken (a name no setting has, a value out of
// range, a key or button SDL does not know or one the game keeps for itself, a key another
// action has, a setting given twice, a line without "=") adds one message to `messages`,
// naming the line and the setting, and its setting keeps its default.
Settings Settings_parse(const std::string& text, std::vector<std::string>* messages);

// Text from a file or a command line as it may go to a terminal or a box: printable ASCII
// as it is, a backslash doubled, a double quote, a control byte (NUL, ESC, CR, ...) and every
// byte beyond ASCII as \xNN; only the first `maxBytes` bytes, then "..." and the length.
std::string Settings_printable(const std::string& text, size_t maxBytes = 60);

// The messages of one settings file as the player is told them: the first `shown` of them,
// then one line saying how many more were not shown.
std::vector<std::string> Settings_shownMessages(const std::vector<std::string>& messages,
                                                size_t shown = 20);

// The name of a bindable action in the file ("forward", "turn_left", "give_up"), by action.
const char* Settings_actionName(int action);
