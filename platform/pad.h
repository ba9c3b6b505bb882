// pad.h -- game controllers through SDL's GameController API, plugged in and out at will
#pragma once
#include <cstdint>

// Controller buttons and axes by their place on a standard controller.
enum {
  PADB_A, PADB_B, PADB_X, PADB_Y, PADB_BACK, PADB_GUIDE, PADB_START, PADB_LEFTSTICK,
  PADB_RIGHTSTICK, PADB_LEFTSHOULDER, PADB_RIGHTSHOULDER, PADB_DPAD_UP, PADB_DPAD_DOWN,
  PADB_DPAD_LEFT, PADB_DPAD_RIGHT, PADB_COUNT
};
enum { PADA_LEFTX, PADA_LEFTY, PADA_RIGHTX, PADA_RIGHTY, PADA_TRIGGERLEFT, PADA_TRIGGERRIGHT, PADA_COUNT };
enum { PAD_SLOTS = 8 };

// What one controller holds now: button bits (1 << PADB_*) and axes (-32768..32767).
struct PadRaw {
  bool connected;
  uint32_t buttons;
  int16_t axes[PADA_COUNT];
};

// Opens the controller subsystem and every controller plugged in. False when SDL has no
// controllers here (the game runs without).
bool Pad_open();
void Pad_close();
// Reads the controllers and looks for new ones: call before taking events from SDL. SDL
// does not read them by itself, so that waiting for an event still sleeps while one is
// attached (else SDL's wait turns into polling every millisecond).
void Pad_update();
// A controller came, went or moved (SDL's controller events, from the event pump): fills
// `out` with the raw event and returns true when there is one for the game.
bool Pad_event(const void* sdlEvent, struct InEvent* out);
// What the controller in a slot holds now (the focus came back: nothing is pressed anew).
void Pad_raw(int slot, PadRaw* raw);
int Pad_count();  // controllers open now
