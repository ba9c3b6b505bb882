// in.h -- the window's events as raw device input: key positions and symbols, mouse, pads
#pragma once
#include <cstdint>

// What a device did. Keys come by position (`code`: the USB HID usage of the key, as a US
// keyboard names it) and by what the keyboard layout puts on them (`symbol`: a Unicode
// character, 0 for a key that types none). Mouse motion is in game pixels.
enum : uint8_t {
  IN_KEY = 1,         // code, symbol, down, repeat (the key's own auto-repeat), alt
  IN_MOUSE_MOTION,    // dx, dy
  IN_MOUSE_BUTTON,    // code (0 left, 1 right, 2 any other), down
  IN_PAD_BUTTON,      // slot, code (PADB_*), down
  IN_PAD_AXIS,        // slot, code (PADA_*), value
  IN_PAD_GONE,        // slot: that controller was unplugged
  IN_FOCUS,           // down: the window got (true) or lost (false) the keyboard focus
  IN_CLOSE,           // the window was closed, or the program was asked to quit (SIGTERM)
};

struct InEvent {
  uint8_t type;
  bool down, repeat, alt;
  int32_t code, symbol;
  int32_t dx, dy;
  int32_t slot, value;
};

// Takes the next device event, handling every window event on the way (a window shown
// again or resized is presented again, a reset render device is remade, an audio device
// that came or went is followed, a controller plugged in is opened). False when none waits.
bool In_poll(InEvent* e);
// Puts an event in front of the queue as a device would (tests and tools drive input so).
void In_push(const InEvent& e);

// The window has the keyboard focus (without it, nothing of the devices counts).
bool In_focused();
// The player is away: the window lacks the keyboard focus or is minimised.
bool In_away();
// Relative mouse mode on (when the driver has it). Returns false only when no window exists.
bool In_openMouse();
void In_close();
