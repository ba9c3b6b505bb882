// pad.cpp -- game controllers: hot-plug, and their buttons and axes as raw events
#include "platform/pad.h"

#include <SDL.h>

#include "platform/in.h"

// Pad_event and Pad_raw pass SDL's numbers straight through as PADB_ and PADA_ codes, so both
// enums must follow SDL's order at their ends.
static_assert((int)PADB_A == SDL_CONTROLLER_BUTTON_A && (int)PADB_START == SDL_CONTROLLER_BUTTON_START &&
                  (int)PADB_DPAD_RIGHT == SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
              "controller buttons keep SDL's order");
static_assert((int)PADA_LEFTX == SDL_CONTROLLER_AXIS_LEFTX &&
                  (int)PADA_TRIGGERRIGHT == SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
              "controller axes keep SDL's order");

// A slot is free while controller is null; id, SDL's instance id, means something only while
// controller is set.
static struct Pad {
  SDL_GameController* controller;
  SDL_JoystickID id;
} pads[PAD_SLOTS];
// Guards every function: before Pad_open succeeds, or after Pad_close, they do nothing.
static bool opened = false;

// The slot holding that instance id, or -1; checking controller keeps an emptied slot's zeroed id
// from matching.
static int slotOf(SDL_JoystickID id) {
  for (int i = 0; i < PAD_SLOTS; i++)
    if (pads[i].controller && pads[i].id == id) return i;
  return -1;
}

static void attach(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  // A controller found at Pad_open may also arrive as an added event; its second attach stops
  // here.
  if (slotOf(SDL_JoystickGetDeviceInstanceID(deviceIndex)) >= 0) return;  // already open
  // Takes the first free slot; if opening fails, or all PAD_SLOTS are taken, the controller is
  // left out.
  for (Pad& p : pads) {
    if (p.controller) continue;
    p.controller = SDL_GameControllerOpen(deviceIndex);
    if (p.controller) p.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.controller));
    return;
  }
}

bool Pad_open() {
  if (opened) return true;
  // The game reads the controllers itself, once a pass (Pad_update).
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  // On failure opened stays false, so every other function stays inert.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  opened = true;
  for (int i = 0; i < SDL_NumJoysticks(); i++) attach(i);
  return true;
}

void Pad_close() {
  if (!opened) return;
  for (Pad& p : pads) {
    if (p.controller) SDL_GameControllerClose(p.controller);
    p = Pad{};
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  // Restored so that a later Pad_open sets it anew.
  SDL_ResetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS);
  opened = false;
}

void Pad_update() {
  if (opened) SDL_GameControllerUpdate();
}

bool Pad_event(const void* sdlEvent, InEvent* out) {
  if (!opened) return false;
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  *out = InEvent{};
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      attach(e.cdevice.which);
      // Opening a controller is no event for the game.
      return false;
    case SDL_CONTROLLERDEVICEREMOVED: {
      const int slot = slotOf(e.cdevice.which);
      if (slot < 0) return false;
      SDL_GameControllerClose(pads[slot].controller);
      pads[slot] = Pad{};
      out->type = IN_PAD_GONE;
      out->slot = slot;
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // A button of a controller not open here (slot -1) still counts as a press.
      out->slot = slotOf(e.cbutton.which);
      // SDL buttons numbered at or past PADB_COUNT are dropped.
      if (e.cbutton.button >= PADB_COUNT) return false;
      out->type = IN_PAD_BUTTON;
      out->code = e.cbutton.button;
      out->down = e.type == SDL_CONTROLLERBUTTONDOWN;
      return true;
    case SDL_CONTROLLERAXISMOTION:
      out->slot = slotOf(e.caxis.which);
      // Unlike buttons, axis motion of a controller in no slot is dropped.
      if (out->slot < 0 || e.caxis.axis >= PADA_COUNT) return false;
      out->type = IN_PAD_AXIS;
      out->code = e.caxis.axis;
      out->value = e.caxis.value;
      return true;
  }
  return false;
}

void Pad_raw(int slot, PadRaw* raw) {
  *raw = PadRaw{};
  // A bad or empty slot gives all zeros, connected false.
  if (slot < 0 || slot >= PAD_SLOTS || !pads[slot].controller) return;
  SDL_GameController* c = pads[slot].controller;
  raw->connected = true;
  for (int b = 0; b < PADB_COUNT; b++)
    if (SDL_GameControllerGetButton(c, (SDL_GameControllerButton)b)) raw->buttons |= 1u << b;
  for (int a = 0; a < PADA_COUNT; a++)
    raw->axes[a] = SDL_GameControllerGetAxis(c, (SDL_GameControllerAxis)a);
}

int Pad_count() {
  int n = 0;
  for (const Pad& p : pads) n += p.controller != nullptr;
  return n;
}
