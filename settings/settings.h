// settings.h -- the player's settings file read into one record; a bad line is told and its
// setting keeps its default
#pragma once
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/vid.h"

struct Settings {
  int musicVolume = 100, effectsVolume = 100;  // 0 silent .. 100 full level
  bool pauseWhenAway = true;                   // a game pauses while another window has the keys
  int scaling = VID_SCALING_SHARP;             // VidScaling
  InputBindings bindings = Input_defaultBindings();
  std::string board;         // the world board's address; empty: no network at all
  bool boardSubmit = true;   // new best times go to the board (when there is one)
};

// Reads the text of a settings file: lines of NAME = VALUE, blank lines and lines that start
// with # or ; left out. Each line that cannot be taken (a name no setting has, a value out of
// range, a key or button SDL does not know or one the game keeps for itself, a key another
// action has, a setting given twice, a line without "=") adds one message to `messages`,
// naming the line and the setting, and its setting keeps its default.
Settings Settings_parse(const std::string& text, std::vector<std::string>* messages);

// The name of a bindable action in the file ("forward", "turn_left", "give_up"), by action.
const char* Settings_actionName(int action);
