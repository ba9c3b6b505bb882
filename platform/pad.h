// pad.h -- game controllers through SDL's GameController API, plugged in and out at will
#pragma once
#include <cstdint>

// The controls the game reads, as bits. Directions come from the D-pad or the left stick,
// FIRE from A or the right trigger.
enum : uint32_t {
  PAD_UP = 1u << 0, PAD_DOWN = 1u << 1, PAD_LEFT = 1u << 2, PAD_RIGHT = 1u << 3,
  PAD_A = 1u << 4, PAD_B = 1u << 5, PAD_Y = 1u << 6, PAD_START = 1u << 7, PAD_BACK = 1u << 8,
  PAD_FIRE = 1u << 9,
};

struct PadState {
  uint32_t held;     // held now on any controller, or pressed since the last read
  uint32_t pressed;  // went down since the last read
  int32_t aimX, aimY;  // the right stick past its dead zone (-32768..32767), else 0, 0
};

// Opens the controller subsystem and every controller plugged in. False when SDL has no
// controllers here (the game runs without).
bool Pad_open();
void Pad_close();
// A controller came, went or moved (SDL's controller events, from the event pump).
void Pad_event(const void* sdlEvent);
void Pad_read(PadState* state);
// Forgets what is held and pressed (the focus went elsewhere).
void Pad_clear();
// Takes what every controller holds now, pressing nothing (the focus came back).
void Pad_sync();
int Pad_count();  // controllers open now
