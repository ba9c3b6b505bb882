// config.h -- the player's settings file and the remembered window: where they live, read,
// written; key and controller button names as SDL gives them
#pragma once
#include <string>

// No settings or state file is longer: a longer one is refused whole, never read in part.
enum { CONFIG_MAX_BYTES = 1 << 20 };

// What reading the settings file found.
enum ConfigRead { CONFIG_NONE, CONFIG_READ, CONFIG_UNREADABLE };
// Reads the settings file ($XDG_CONFIG_HOME/walzenritt/settings.ini on Linux,
// %APPDATA%\Walzenritt\settings.ini on Windows; a browser page has none). `path` is set
// whenever there is a place for the file; on CONFIG_UNREADABLE `why` says why (a folder,
// a FIFO or a device in its place, a file longer than CONFIG_MAX_BYTES, a read error).
ConfigRead Config_readSettings(std::string* text, std::string* path, std::string* why);

// Tells the player the lines of the settings file the game could not take (`text`: one
// message a line, each ending in a new line). Standard error everywhere. On Windows they are
// kept besides in settings-messages.txt in %LOCALAPPDATA%\Walzenritt (the file goes when the
// settings read clean), and a program with no console to show standard error shows them in
// a box, once: a start that finds the same lines as the last one shows none.
void Config_tellSettings(const std::string& text);

// The window as the game left it at quit: full screen or a window of w x h (0 x 0: unknown).
struct WindowState {
  bool fullscreen = true;
  int width = 0, height = 0;
};
// The state file's text and back. A damaged text reads as false and leaves `state` alone.
std::string WindowState_format(const WindowState& state);
bool WindowState_parse(const std::string& text, WindowState* state);
// $XDG_STATE_HOME/walzenritt/window (~/.local/state/walzenritt/window) on Linux,
// %LOCALAPPDATA%\Walzenritt\window on Windows; nothing in a browser page. Reading: false
// when there is no file or it is damaged. Writing makes the folder, writes a temporary file
// beside it and renames it over the old one: a cut-off write leaves the old file whole.
bool Config_readWindow(WindowState* state);
bool Config_writeWindow(const WindowState& state, std::string* why);
// Where that file lives ("" where there is none), for messages and tests.
std::string Config_windowPath();

// A key position (USB HID usage) by SDL's name for it ("Space", "Left Ctrl", "F"; any
// case), 0 for a name SDL does not know; and the name of a position.
int Config_keyByName(const char* name);
std::string Config_keyName(int position);
// A controller button (PADB_*) by SDL's name ("a", "back", "dpup", "leftshoulder"), -1 for
// a name SDL does not know or a button the game does not read; and the name of a button.
int Config_padButtonByName(const char* name);
std::string Config_padButtonName(int button);
