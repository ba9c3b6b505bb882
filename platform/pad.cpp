// pad.cpp -- game controllers: hot-plug, buttons and sticks into the game's control bits
#include "platform/pad.h"

#include <SDL.h>

#include <cstdlib>

enum { MAX_PADS = 8 };
// A stick counts as pushed past a quarter of its way; a trigger past an eighth.
enum { STICK_DEAD_ZONE = 8192, TRIGGER_DEAD_ZONE = 4096 };

static struct Pad {
  SDL_GameController* controller;
  SDL_JoystickID id;
  uint32_t buttons;  // control bits from buttons
  int16_t axis[SDL_CONTROLLER_AXIS_MAX];
} pads[MAX_PADS];
static uint32_t pressed;
static bool opened = false;

static uint32_t bitOfButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PAD_RIGHT;
    case SDL_CONTROLLER_BUTTON_A: return PAD_A | PAD_FIRE;
    case SDL_CONTROLLER_BUTTON_B: return PAD_B;
    case SDL_CONTROLLER_BUTTON_Y: return PAD_Y;
    case SDL_CONTROLLER_BUTTON_START: return PAD_START;
    case SDL_CONTROLLER_BUTTON_BACK: return PAD_BACK;
    default: return 0;
  }
}

// Everything one controller holds now: its buttons, its left stick as directions, its
// right trigger as fire.
static uint32_t heldBy(const Pad& p) {
  uint32_t bits = p.buttons;
  if (p.axis[SDL_CONTROLLER_AXIS_LEFTX] < -STICK_DEAD_ZONE) bits |= PAD_LEFT;
  if (p.axis[SDL_CONTROLLER_AXIS_LEFTX] > STICK_DEAD_ZONE) bits |= PAD_RIGHT;
  if (p.axis[SDL_CONTROLLER_AXIS_LEFTY] < -STICK_DEAD_ZONE) bits |= PAD_UP;
  if (p.axis[SDL_CONTROLLER_AXIS_LEFTY] > STICK_DEAD_ZONE) bits |= PAD_DOWN;
  if (p.axis[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > TRIGGER_DEAD_ZONE) bits |= PAD_FIRE;
  return bits;
}

static Pad* padOf(SDL_JoystickID id) {
  for (Pad& p : pads)
    if (p.controller && p.id == id) return &p;
  return nullptr;
}

static void attach(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  if (padOf(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;  // already open
  for (Pad& p : pads) {
    if (p.controller) continue;
    p = Pad{};
    p.controller = SDL_GameControllerOpen(deviceIndex);
    if (!p.controller) return;
    p.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.controller));
    return;
  }
}

static void detach(SDL_JoystickID id) {
  Pad* p = padOf(id);
  if (!p) return;
  SDL_GameControllerClose(p->controller);
  *p = Pad{};
}

bool Pad_open() {
  if (opened) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  opened = true;
  pressed = 0;
  for (int i = 0; i < SDL_NumJoysticks(); i++) attach(i);
  return true;
}

void Pad_close() {
  if (!opened) return;
  for (Pad& p : pads)
    if (p.controller) SDL_GameControllerClose(p.controller);
  for (Pad& p : pads) p = Pad{};
  pressed = 0;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  opened = false;
}

void Pad_event(const void* sdlEvent) {
  if (!opened) return;
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: attach(e.cdevice.which); return;
    case SDL_CONTROLLERDEVICEREMOVED: detach(e.cdevice.which); return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: break;
    default: return;
  }
  Pad* p = padOf(e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which);
  if (!p) return;
  const uint32_t before = heldBy(*p);
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX) p->axis[e.caxis.axis] = e.caxis.value;
  } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    p->buttons |= bitOfButton(e.cbutton.button);
  } else {
    p->buttons &= ~bitOfButton(e.cbutton.button);
  }
  pressed |= heldBy(*p) & ~before;
}

void Pad_read(PadState* s) {
  *s = PadState{};
  for (const Pad& p : pads) {
    if (!p.controller) continue;
    s->held |= heldBy(p);
    // The first controller whose right stick is pushed aims.
    const int x = p.axis[SDL_CONTROLLER_AXIS_RIGHTX], y = p.axis[SDL_CONTROLLER_AXIS_RIGHTY];
    if (!s->aimX && !s->aimY && x * x + y * y > STICK_DEAD_ZONE * STICK_DEAD_ZONE) {
      s->aimX = x;
      s->aimY = y;
    }
  }
  s->pressed = pressed;
  s->held |= pressed;
  pressed = 0;
}

void Pad_clear() {
  pressed = 0;
  for (Pad& p : pads) {
    p.buttons = 0;
    for (int16_t& a : p.axis) a = 0;
  }
}

void Pad_sync() {
  for (Pad& p : pads) {
    if (!p.controller) continue;
    p.buttons = 0;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
      if (SDL_GameControllerGetButton(p.controller, (SDL_GameControllerButton)b))
        p.buttons |= bitOfButton(b);
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++)
      p.axis[a] = SDL_GameControllerGetAxis(p.controller, (SDL_GameControllerAxis)a);
  }
}

int Pad_count() {
  int n = 0;
  for (const Pad& p : pads) n += p.controller != nullptr;
  return n;
}
