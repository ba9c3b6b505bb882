// settings.cpp -- the settings file's lines taken one by one; the bindings checked as a whole
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/config.h"
#include "platform/pad.h"

// The bindable actions: their names in the file and what they do, for messages.
static const struct {
  // The name that follows key_ or pad_ in the file.
  const char* name;
  // A phrase placed after a key or button name in clash messages.
  const char* does;
} kActions[ACT_BOUND] = {
    {"forward", "drives forward"},     {"backward", "drives backward"},
    {"turn_left", "turns left"},       {"turn_right", "turns right"},
    {"fire", "fires"},                 {"aim", "aims"},
    {"pause", "pauses"},               {"start", "starts a game"},
    {"quit", "quits"},                 {"restart", "starts a new game"},
    {"give_up", "gives up"},
};

// What a fixed key or button does, for messages.
static const char* fixedDoes(int action) {
  // Only start, quit and mute have their own wording; any other fixed action gets the general one.
  switch (action) {
    case ACT_START: return "always starts a game";
    case ACT_QUIT: return "always quits";
    case ACT_MUTE: return "always mutes the music";
  }
  return "is kept";
}

const char* Settings_actionName(int action) {
  // The table is indexed by action number; an action outside it gets an empty name instead of a
  // read past its end.
  return action >= 0 && action < ACT_BOUND ? kActions[action].name : "";
}

// The cast to unsigned char is needed because isspace is undefined for negative values; the
// carriage return of a CRLF line is stripped here too.
static std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace((unsigned char)s[a])) a++;
  while (b > a && std::isspace((unsigned char)s[b - 1])) b--;
  return s.substr(a, b - a);
}

// Escapes backslash and quote, shows control bytes and bytes from 0x7F up as \xHH, and cuts at
// maxBytes of input, not of output: a 50-byte text with a limit of 40 shows 40 bytes, then "...
// (50 bytes)".
std::string Settings_printable(const std::string& text, size_t maxBytes) {
  std::string out;
  const size_t n = std::min(text.size(), maxBytes);
  for (size_t i = 0; i < n; i++) {
    const unsigned char c = (unsigned char)text[i];
    if (c == '\\' || c == '"') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += (char)c;
    }
  }
  if (n < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Keeps the first `shown` messages and replaces the rest with one count line: seven messages with
// shown 5 give five of them and "2 more messages were not shown...".
std::vector<std::string> Settings_shownMessages(const std::vector<std::string>& messages, size_t shown) {
  if (messages.size() <= shown) return messages;
  std::vector<std::string> out(messages.begin(), messages.begin() + (long)shown);
  const size_t more = messages.size() - shown;
  out.push_back(std::to_string(more) + (more == 1 ? " more message was" : " more messages were") +
                " not shown: mend the lines above first");
  return out;
}

static std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Joins the non-zero slots with " and "; a binding with no key reads "none".
static std::string keysText(const uint16_t* keys) {
  std::string text;
  for (int j = 0; j < BOUND_KEYS; j++) {
    if (!keys[j]) continue;
    if (!text.empty()) text += " and ";
    text += Config_keyName(keys[j]);
  }
  return text.empty() ? "none" : text;
}

static std::string padText(int button) { return button < 0 ? "none" : Config_padButtonName(button); }

namespace {

// One file being read: the record, the messages, and which line set what.
struct Reading {
  Settings settings;
  std::vector<std::string>* messages;
  const InputBindings defaults = Input_defaultBindings();
  // settleClashes makes the binding from the larger line number give way, so one set by a line
  // always yields to one left at its default.
  int keyLine[ACT_BOUND] = {}, padLine[ACT_BOUND] = {};  // 0: not set by a line

  void tell(int line, const std::string& name, const std::string& what) {
    messages->push_back("line " + std::to_string(line) + ", " + Settings_printable(name, 40) + ": " + what);
  }
};

}  // namespace

// Three digits at most, no sign or space, and no more than 100; leading zeros pass, so "007" gives
// 7.
static bool number(const std::string& value, int* out) {
  if (value.empty() || value.size() > 3) return false;
  for (char c : value)
    if (!std::isdigit((unsigned char)c)) return false;
  *out = std::stoi(value);
  return *out <= 100;
}

// A key for `action` from the file, or a message.
static void takeKey(Reading* r, int line, const std::string& name, int action, const std::string& value) {
  const uint16_t* defaults = r->defaults.keys[action];
  const std::string fallback = "; the default, " + keysText(defaults) + ", is used";
  // A line fills only the first slot; "none" leaves both slots empty.
  uint16_t keys[BOUND_KEYS] = {0, 0};
  if (lower(value) != "none") {
    // A NUL would end the name early: no key has one.
    const int position = value.find('\0') == std::string::npos ? Config_keyByName(value.c_str()) : 0;
    // Every refusal returns before the copy below, so the action keeps its default keys and its
    // keyLine stays 0.
    if (!position) return r->tell(line, name, "SDL knows no key named \"" + Settings_printable(value) + "\"" + fallback);
    const int fixed = Input_fixedKeyAction(position);
    if (fixed >= 0 && fixed != action)
      return r->tell(line, name, Config_keyName(position) + " " + fixedDoes(fixed) + fallback);
    if (!Input_canRead(position))
      return r->tell(line, name, "the game cannot read the key " + Config_keyName(position) + fallback);
    // A fixed key that already does this action is accepted but left unbound.
    if (fixed < 0) keys[0] = (uint16_t)position;
  }
  std::copy(keys, keys + BOUND_KEYS, r->settings.bindings.keys[action]);
  r->keyLine[action] = line;
}

// Works like takeKey, except that a fixed button of another action is accepted when it is this
// action's own default button.
static void takePad(Reading* r, int line, const std::string& name, int action, const std::string& value) {
  const int fallbackButton = r->defaults.pads[action];
  const std::string fallback = "; the default, " + padText(fallbackButton) + ", is used";
  int button = -1;
  if (lower(value) != "none") {
    button = value.find('\0') == std::string::npos ? Config_padButtonByName(value.c_str()) : -1;
    if (button < 0)
      return r->tell(line, name, "SDL knows no controller button named \"" + Settings_printable(value) + "\"" + fallback);
    const int fixed = Input_fixedPadAction(button);
    if (fixed >= 0 && fixed != action && button != fallbackButton)
      return r->tell(line, name, padText(button) + " " + fixedDoes(fixed) + fallback);
    if (fixed == action) button = -1;  // it does so already
  }
  r->settings.bindings.pads[action] = (int8_t)button;
  r->padLine[action] = line;
}

// Two actions on one key or button, where the game's own table does not put them together:
// the binding of the later line gives way (or the one made by a line at all) and its action
// keeps its default; that may make another clash, so the table is looked at again.
static void settleClashes(Reading* r) {
  InputBindings& b = r->settings.bindings;
  const InputBindings& d = r->defaults;
  auto hasKey = [](const uint16_t* keys, int k) { return keys[0] == k || keys[1] == k; };
  // Any change stops the whole scan and starts again from the first pair, because restoring a
  // default can make a new clash; each round returns one more line-set binding to its default, so
  // the loop ends.
  for (bool again = true; again;) {
    again = false;
    for (int x = 0; x < ACT_BOUND && !again; x++) {
      for (int y = x + 1; y < ACT_BOUND && !again; y++) {
        for (int j = 0; j < BOUND_KEYS && !again; j++) {
          const int k = b.keys[x][j];
          // A key that both actions' defaults contain is a pairing of the game's own table, not a
          // clash.
          if (!k || !hasKey(b.keys[y], k) || (hasKey(d.keys[x], k) && hasKey(d.keys[y], k))) continue;
          // Two bindings at their defaults never get this far, so the loser always has a line to
          // report against.
          const int loser = r->keyLine[x] > r->keyLine[y] ? x : y, other = loser == x ? y : x;
          r->tell(r->keyLine[loser], std::string("key_") + kActions[loser].name,
                  Config_keyName(k) + " " + kActions[other].does + " already; the default, " +
                      keysText(d.keys[loser]) + ", is used");
          std::copy(d.keys[loser], d.keys[loser] + BOUND_KEYS, b.keys[loser]);
          r->keyLine[loser] = 0;
          again = true;
        }
        const int p = b.pads[x];
        // Looked at only when no key clash was found for this pair in this round.
        if (!again && p >= 0 && b.pads[y] == p && !(d.pads[x] == p && d.pads[y] == p)) {
          const int loser = r->padLine[x] > r->padLine[y] ? x : y, other = loser == x ? y : x;
          r->tell(r->padLine[loser], std::string("pad_") + kActions[loser].name,
                  padText(p) + " " + kActions[other].does + " already; the default, " +
                      padText(d.pads[loser]) + ", is used");
          b.pads[loser] = d.pads[loser];
          r->padLine[loser] = 0;
          again = true;
        }
      }
    }
  }
}

// Reads the text line by line, numbering from 1, and settles clashes only after the last line, so
// every decision sees the whole file.
Settings Settings_parse(const std::string& text, std::vector<std::string>* messages) {
  Reading r;
  r.messages = messages;
  // A name counts as seen only when its line reaches the end of the loop: a refused volume,
  // switch, ghost, scaling or board value lets a later line try again, while key_ and pad_ lines
  // count whether takeKey or takePad took them or not.
  std::vector<std::pair<std::string, int>> seen;  // setting, line
  size_t at = 0;
  // A last line without a newline is still read, and a newline at the very end adds no empty line.
  for (int line = 1; at < text.size(); line++) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    at = end + 1;
    if (line == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);  // a UTF-8 mark
    const std::string content = trim(raw);
    if (content.empty() || content[0] == '#' || content[0] == ';') continue;
    const size_t eq = content.find('=');
    if (eq == std::string::npos) {
      messages->push_back("line " + std::to_string(line) + ": \"" + Settings_printable(content) +
                          "\" is not NAME = VALUE; the line is left out");
      continue;
    }
    // Names match in any case; values keep theirs until a branch lowers them.
    const std::string name = lower(trim(content.substr(0, eq)));
    const std::string value = trim(content.substr(eq + 1));
    const auto earlier = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == name; });
    if (earlier != seen.end()) {
      r.tell(line, name, "set already on line " + std::to_string(earlier->second) + "; this line is left out");
      continue;
    }
    int action = -1;
    // Finds the action named by key_X or pad_X; the branches below tell the two apart by the first
    // letter.
    for (int a = 0; a < ACT_BOUND; a++)
      if (name == std::string("key_") + kActions[a].name || name == std::string("pad_") + kActions[a].name)
        action = a;
    if (name == "music_volume" || name == "effects_volume") {
      int v = 0;
      if (!number(value, &v)) {
        r.tell(line, name, "\"" + Settings_printable(value) + "\" is not a whole number from 0 to 100; the default, 100, is used");
        continue;
      }
      (name == "music_volume" ? r.settings.musicVolume : r.settings.effectsVolume) = v;
    } else if (name == "pause_when_away") {
      const std::string v = lower(value);
      if (v != "on" && v != "off") {
        r.tell(line, name, "\"" + Settings_printable(value) + "\" is neither on nor off; the default, on, is used");
        continue;
      }
      r.settings.pauseWhenAway = v == "on";
    } else if (name == "ghost") {
      static const char* kGhosts[] = {"off", "best", "world"};
      const std::string v = lower(value);
      int found = -1;
      for (int i = 0; i < 3; i++)
        if (v == kGhosts[i]) found = i;
      if (found < 0) {
        r.tell(line, name, "\"" + value + "\" is not off, best or world; the default, best, is used");
        continue;
      }
      r.settings.ghost = found;
    } else if (name == "scaling") {
      static const char* kScalings[] = {"sharp", "whole-multiples-only", "smooth"};
      const std::string v = lower(value);
      int found = -1;
      for (int i = 0; i < 3; i++)
        if (v == kScalings[i]) found = i;
      if (found < 0) {
        r.tell(line, name, "\"" + Settings_printable(value) + "\" is not sharp, whole-multiples-only or smooth; the default, sharp, is used");
        continue;
      }
      r.settings.scaling = found;
      // Records that the file chose a scaling at all, apart from which one.
      r.settings.scalingSet = true;
    } else if (name == "board") {  // the world board
      // Without ://, npos + 3 wraps round to 2, but such a value already fails the prefix test.
      const size_t host = value.find("://") + 3;
      if ((value.rfind("http://", 0) && value.rfind("https://", 0)) || host >= value.size() ||
          value.find_first_of(" \t\"<>\\^`{|}", 0) != std::string::npos) {
        r.tell(line, name, "\"" + value + "\" is no http:// or https:// address; no board is used");
        continue;
      }
      r.settings.board = value;
    } else if (name == "board_submit") {
      if (lower(value) != "on" && lower(value) != "off") {
        r.tell(line, name, "\"" + value + "\" is neither on nor off; the default, on, is used");
        continue;
      }
      r.settings.boardSubmit = lower(value) == "on";
    } else if (action >= 0 && name[0] == 'k') {
      takeKey(&r, line, name, action, value);
    } else if (action >= 0) {
      takePad(&r, line, name, action, value);
    } else {
      r.tell(line, name, "no setting has this name; the line is left out");
      continue;
    }
    seen.emplace_back(name, line);
  }
  settleClashes(&r);
  return r.settings;
}
